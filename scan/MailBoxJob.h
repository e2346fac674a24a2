// One mailbox's share of a census, as a job of its own on any thread: its MailBox.ini, the checks
// of its path, the one walk that gives both counts and the sizes, and its host path.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Walk.h"
#include "scan/FolderList.h"
#include "scan/MailBoxResult.h"
#include "workers/OrderedMap.h"

namespace pelmora {

// What every job of one scan reads; shared by the scan and its jobs, never changed.
struct MailBoxInputs {
  std::string dataDir;
  FolderLines lines;
  bool hostPaths = false;  // look up each folder's host path too
};

// Mailbox `index` of inputs. Its account name comes first, as the row shows it before its counts.
// A failed check is kept in the result, which cuts `limit` past this mailbox; nothing is opened
// for a mailbox past the limit, or once `stop` is set (the result is then abandoned). Never
// throws: what else goes wrong is the result's fault.
MailBoxResult CountMailBox(const MailBoxInputs& inputs, std::size_t index, ClaimLimit& limit,
                           const folders::StopSignal* stop);

}  // namespace pelmora
