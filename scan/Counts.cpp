#include "scan/Counts.h"

#include "platform/Walk.h"
#include "scan/CountAhead.h"
#include "scan/PathCheck.h"
#include "workers/Pool.h"

namespace pelmora {

folders::Totals WalkCounts(const std::string& path, const folders::StopSignal* stop) {
  folders::Totals totals;
  folders::Walk(path, false, totals, &Pool::Main(), stop);
  return totals;
}

std::uint64_t CountFolders(const std::string& path) {
  CheckFolderPath(path);
  return WalkCounts(path).folders;
}

std::uint64_t CountFiles(const std::string& path) {
  CheckFolderPath(path);
  return WalkCounts(path).files;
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

void MailBoxCounts::Keep(const folders::Totals& totals) {
  folders_ = totals.folders;
  files_ = totals.files;
}

std::uint64_t MailBoxCounts::Files() const {
  CheckFolderPath(path_);
  return files_;
}

}  // namespace pelmora
