// The mailbox scan: finds the data folder, reads Folder.lst, fills one row per mailbox with its
// account name, folder name and the two counts, then starts one size worker per mailbox.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/Registry.h"
#include "scan/DataDir.h"
#include "scan/MailBoxCensus.h"

namespace pelmora {

// The built-in folder used when DataDir is empty and the debug switch is on.
extern const char* const kFallbackDataDir;

// Runs one scan into census: its rows, data folder and workers. The data folder is the registry's
// DataDir, or givenDataDir byte for byte when there is one (a host folder's name need not be
// UTF-8 text). Errors are thrown as Error with the system's own text and end the scan where they
// happen.
void ScanMailBoxes(MailBoxCensus& census, Registry& registry,
                   const std::optional<std::string>& givenDataDir = std::nullopt);

}  // namespace pelmora
