#include "scan/Counts.h"

#include "platform/Folders.h"
#include "scan/PathCheck.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

std::uint64_t Walk(const std::string& path, folders::Measure what) {
  std::uint64_t total = 0;
  // A folder that cannot be listed counts nothing below it.
  folders::Walk(path, what, total, &Pool::Main());
  return total;
}

}  // namespace

std::uint64_t CountFolders(const std::string& path) {
  CheckFolderPath(path);
  return Walk(path, folders::Measure::kFolders);
}

std::uint64_t CountFiles(const std::string& path) {
  CheckFolderPath(path);
  return Walk(path, folders::Measure::kFiles);
}

MailBoxCounts::MailBoxCounts(std::string path) : path_(std::move(path)) {
  CheckFolderPath(path_);
  // Never a thread of its own and never queued: only a pool thread that is idle now takes it, so
  // the main thread cannot end up waiting behind size workers that wait for it.
  filesWalk_ = std::make_unique<Beside>(Pool::Main(),
                                        [this] { files_ = Walk(path_, folders::Measure::kFiles); });
  folders_ = Walk(path_, folders::Measure::kFolders);
}

MailBoxCounts::~MailBoxCounts() = default;

std::uint64_t MailBoxCounts::Files() {
  CheckFolderPath(path_);
  filesWalk_->Wait();
  return files_;
}

}  // namespace pelmora
