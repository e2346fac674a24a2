#include "scan/Counts.h"

#include "platform/Walk.h"
#include "scan/CountAhead.h"
#include "scan/PathCheck.h"
#include "workers/Pool.h"

namespace pelmora {

MailBoxWalk WalkCounts(const std::string& path, const folders::StopSignal* stop,
                       const folders::StartGate& gate) {
  MailBoxWalk walk;
  walk.listed = folders::Walk(path, true, walk.totals, &Pool::Main(), stop, gate);
  return walk;
}

namespace {

std::uint64_t Count(const std::string& path, folders::Measure what) {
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

MailBoxCounts::MailBoxCounts(std::string path) : path_(std::move(path)) {
  CheckFolderPath(path_);
  Keep(WalkCounts(path_));
}

MailBoxCounts::MailBoxCounts(std::string path, CountAhead& ahead, std::size_t index)
    : path_(std::move(path)) {
  CheckFolderPathText(path_);
  Keep(ahead.Take(index, [this] { CheckFolderExists(path_); }));
}

void MailBoxCounts::Keep(const MailBoxWalk& walk) {
  folders_ = walk.totals.folders;
  files_ = walk.totals.files;
  if (walk.listed) bytes_ = walk.totals.bytes;
}

std::uint64_t MailBoxCounts::Files() const {
  CheckFolderPath(path_);
  return files_;
}

}  // namespace pelmora
