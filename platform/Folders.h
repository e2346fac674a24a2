// Path facts, as the counts, the size service and the open-folder command need them (the tree
// walk is in Walk.h). Paths are the program's own (Windows style, or host paths on POSIX); the
// POSIX layer maps them through files::HostPath. Every function is safe to call from any thread.
#pragma once

#include <string>

namespace pelmora::folders {

enum class PathKind {
  kFolder,   // an existing folder (a link to a folder that can be opened counts)
  kFile,     // an existing entry that is not a folder
  kMissing,  // nothing there, or a link whose target cannot be opened
  kUnknown,  // the system refuses to tell (for example access denied)
};

// What a path as the program forms it names.
PathKind Probe(const std::string& path);

// The absolute form of a path. Win32: GetFullPathNameW. POSIX: a path beginning with "/" is a host
// path and one that does not begin with a drive letter, "\" or "/" is taken relative to the
// working folder (both then keep "/" as separator); drive paths ("C:\x", "C:x") and "\"-rooted
// paths keep the Windows form with "\" as separator. Either way "." and ".." steps and repeated
// separators are folded, as GetFullPathNameW does. False, with error set to the system's text,
// when the system cannot work it out; a path that names nothing is no failure.
bool AbsolutePath(const std::string& path, std::string& absolute, std::string& error);

}  // namespace pelmora::folders
