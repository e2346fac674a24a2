// What the census found of one mailbox, as numbers: made by the mailbox's job on a pool thread,
// kept by the census, and read by the window's rows and every other consumer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora {

// Which of the row's cells its path check failed before: the folder count, or (only when the
// folder vanished during its walk) the file count.
enum class CheckFailed { kNone, kFolderCount, kFileCount };

// A folder or file below the mailbox that its walk could not read: its host path and the system's
// reason.
struct Unreadable {
  std::string hostPath;
  std::string reason;
  bool operator==(const Unreadable&) const = default;
};

struct MailBoxResult {
  std::size_t index = 0;  // the line's position in Folder.lst, which is its row's
  std::string line;       // the Folder.lst line, as it stands
  std::string account;    // MailBox.ini's Account / Name ("" when none)
  std::string path;       // the data folder followed by the line
  std::string hostPath;   // the folder as the host names it, when asked for (Linux)
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  // The sizes of the files below, as the walk measured them; none when the folder could not be
  // listed.
  std::optional<std::uint64_t> bytes;
  // The size its worker landed in the row, once it has.
  std::optional<std::int64_t> size;
  std::vector<Unreadable> unreadable;
  CheckFailed failed = CheckFailed::kNone;
  std::string error;  // the check's text, when it failed
  // What ended the job otherwise (out of memory); raised at its row like the check's error.
  std::exception_ptr fault;
  // The job stopped before it was done: the scan ended, or an earlier mailbox's check failed.
  // Such a result is never shown.
  bool abandoned = false;
};

}  // namespace pelmora
