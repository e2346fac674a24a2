/*
 * Both counts share one helper, which differs only in what it asks the walk to measure.
 */
#include "scan/Counts.h"

#include "platform/Walk.h"
#include "scan/PathCheck.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

std::uint64_t Count(const std::string& path, folders::Measure what) {
  // Throws before the walk starts, so a path that fails is never listed.
  CheckFolderPath(path);
  std::uint64_t total = 0;
  folders::Walk(path, what, total, &Pool::Main());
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
