#include "scan/MailBoxJob.h"

#include <mutex>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "scan/MailBoxCensus.h"
#include "scan/PathCheck.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

// What the walk of one mailbox could not read, kept with its result and told to the process's
// sink as well. Called by the walk's threads, several at once.
class Unread : public folders::UnreadableSink {
 public:
  explicit Unread(std::vector<Unreadable>& into) : into_(into), next_(folders::ProcessSink()) {}
  void CannotRead(const std::string& hostPath, const std::string& reason) override {
    {
      const std::lock_guard lock(mutex_);
      into_.push_back({hostPath, reason});
    }
    if (next_) next_->CannotRead(hostPath, reason);
  }

 private:
  std::mutex mutex_;
  std::vector<Unreadable>& into_;  // mutex_
  folders::UnreadableSink* const next_;
};

// Whether the job must open nothing more.
bool Ends(std::size_t index, const ClaimLimit& limit, const folders::StopSignal* stop) {
  return limit.Passed(index) || (stop && stop->IsSet());
}

}  // namespace

MailBoxResult CountMailBox(const MailBoxInputs& inputs, std::size_t index, ClaimLimit& limit,
                           const folders::StopSignal* stop) {
  MailBoxResult result;
  result.index = index;
  try {
    result.line = std::string(inputs.lines[index]);
    result.path = MailBoxFolder(inputs.dataDir, result.line);
    if (Ends(index, limit, stop)) {
      result.abandoned = true;
      return result;
    }
    result.account = profile::ReadString(result.path + "\\MailBox.ini", "Account", "Name", "");
    folders::Totals totals;
    bool listed = false;
    Unread unread(result.unreadable);
    try {
      CheckFolderPathText(result.path);
      if (OpenAnswersExists(result.path) && folders::StartOpenTells()) {
        // The walk's open answers the check where it finds a folder: one lookup less a mailbox.
        // What it cannot open is asked as the check asks, and counts nothing.
        folders::StartOpened opened;
        listed = folders::Walk(result.path, true, totals, &Pool::Main(), stop, opened, &unread);
        if (opened != folders::StartOpened::kFolder) CheckFolderExists(result.path);
      } else {
        CheckFolderExists(result.path);
        if (Ends(index, limit, stop)) {
          result.abandoned = true;
          return result;
        }
        folders::StartOpened opened;
        listed = folders::Walk(result.path, true, totals, &Pool::Main(), stop, opened, &unread);
        // The file count checks the path again: the folder may have gone during the walk.
        result.failed = CheckFailed::kFileCount;
        CheckFolderExists(result.path);
      }
      result.failed = CheckFailed::kNone;
    } catch (const Error& e) {
      if (result.failed == CheckFailed::kNone) result.failed = CheckFailed::kFolderCount;
      result.error = e.what();
      limit.Cut(index + 1);
    }
    if (stop && stop->IsSet()) {
      result.abandoned = true;
      return result;
    }
    result.folders = totals.folders;
    if (result.failed == CheckFailed::kFolderCount) return result;
    result.files = totals.files;
    if (listed) result.bytes = totals.bytes;
    if (inputs.hostPaths && result.failed == CheckFailed::kNone)
      result.hostPath = files::HostPath(result.path);
  } catch (...) {
    result.fault = std::current_exception();
    limit.Cut(index + 1);
  }
  return result;
}

}  // namespace pelmora
