// Text from the mail client's files as the census prints it: never a control character that a
// terminal would act on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cmdline/ForTerminal.h"

namespace pelmora::census {

// Valid UTF-8 with every control character (C0, DEL, and C1 in its UTF-8 form) and every
// bidirectional control written as \xHH, one escape a byte (cmdline::ForTerminal). For warnings
// and the progress line, which are read, never parsed.
std::string Printable(std::string_view raw);

// The control characters the census escapes (C0, DEL, C1) are cmdline::ControlAt's.
using cmdline::ControlAt;

// A TSV or CSV field. As it stands when it holds no control character and no backslash that a
// reader would take for an escape (one before t, n, r, x or another backslash). Otherwise escaped
// as a whole: tab, LF and CR as \t, \n, \r, every other control character as \xHH a byte, every
// backslash doubled. Reading a field back: \t, \n, \r, \\ and \xHH stand for what they name, any
// other backslash for itself. Either way valid UTF-8.
std::string Field(std::string_view raw);

}  // namespace pelmora::census
