// Folder listing and path facts, as the counts and the open-folder command need them.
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

}  // namespace pelmora::folders
