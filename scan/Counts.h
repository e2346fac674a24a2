// The two counts of a mailbox folder, after the path checks.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

// Folders, or files, at every depth below the folder (itself not counted). Throws the path
// check's Error first.
std::uint64_t CountFolders(const std::string& path);
std::uint64_t CountFiles(const std::string& path);

}  // namespace pelmora
