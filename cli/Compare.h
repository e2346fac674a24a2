// A census against a saved one: what changed in each mailbox, and which are new or gone.
#pragma once

#include <cstddef>
#include <string>

#include "cli/History.h"
#include "cli/Report.h"

namespace pelmora::census {

// The nth latest census (1: the latest) of history saved for dataDir; null when there are fewer.
// When none at all is of dataDir and anyOther is set, the nth latest of any data folder (a file
// named for the comparison may hold a census of a copy of the folder).
const SavedCensus* Choose(const History& history, const std::string& dataDir, std::size_t nth,
                          bool anyOther);

// Fills in each mailbox's change since then, marks the new ones and adds, after them, a row for
// each mailbox of then that is gone. Mailboxes match by their Folder.lst line; a line listed
// twice matches in turn.
void Compare(Report& report, const SavedCensus& then);

}  // namespace pelmora::census
