// The application title before the first show names it.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// The executable's file name up to its first ".", every letter after the first in lower case.
std::string ProvisionalTitle(std::string_view executablePath);

}  // namespace pelmora
