#include "scan/Counts.h"

#include "platform/Folders.h"
#include "scan/PathCheck.h"

namespace pelmora {

namespace {

std::uint64_t Count(const std::string& path, folders::Measure what) {
  CheckFolderPath(path);
  std::uint64_t total = 0;
  folders::Walk(path, what, total);  // a folder that cannot be listed counts nothing below it
  return total;
}

}  // namespace

std::uint64_t CountFolders(const std::string& path) {
  return Count(path, folders::Measure::kFolders);
}

std::uint64_t CountFiles(const std::string& path) {
  return Count(path, folders::Measure::kFiles);
}

}  // namespace pelmora
