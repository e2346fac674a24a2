#include "scan/Counts.h"

#include <system_error>

#include "platform/Folders.h"
#include "scan/PathCheck.h"

namespace pelmora {

namespace {

std::uint64_t Walk(const std::string& path, folders::Measure what) {
  std::uint64_t total = 0;
  folders::Walk(path, what, total);  // a folder that cannot be listed counts nothing below it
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
  try {
    filesWalk_ = std::thread([this] { files_ = Walk(path_, folders::Measure::kFiles); });
  } catch (const std::system_error&) {
    // No second thread to be had: the file walk runs in Files() instead.
  }
  folders_ = Walk(path_, folders::Measure::kFolders);
}

MailBoxCounts::~MailBoxCounts() {
  if (filesWalk_.joinable()) filesWalk_.join();
}

std::uint64_t MailBoxCounts::Files() {
  CheckFolderPath(path_);
  if (!filesWalk_.joinable()) return Walk(path_, folders::Measure::kFiles);
  filesWalk_.join();
  return files_;
}

}  // namespace pelmora
