// Facts about the running process.
#pragma once

#include <string>

namespace pelmora::process {

// The executable's full path as the system reports it (Win32: at most 260 characters).
std::string ExecutablePath();

}  // namespace pelmora::process
