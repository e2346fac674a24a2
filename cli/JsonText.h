// Texts written into JSON a census at a time (the history's lines, the page's data): the same
// string as JsonString makes, appended without a copy of its own for the common case.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::census {

// Appends raw as JsonString writes it. inScript: also every "<" as \u003c, so that the JSON can
// stand inside an HTML script element that no name can end.
void AppendJsonText(std::string_view raw, std::string& out, bool inScript = false);

}  // namespace pelmora::census
