// Whole-file reads and, on POSIX, the mapping of Windows paths onto host paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::files {

// Reads a whole file, opened for reading while letting others only read (a file held open for
// writing elsewhere fails; POSIX cannot tell). path is as the program forms it (POSIX: mapped by
// HostPath). On failure returns false and sets error to the system's text for it.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// The host path for a path as the program forms it. Win32: the path unchanged. POSIX: a leading
// drive letter goes through the prefix's dosdevices/<letter>: link, "\" becomes "/", and a
// component that does not match exactly is looked up without regard to case. A path that begins
// with "/" is already a host path.
std::string HostPath(const std::string& path);

}  // namespace pelmora::files
