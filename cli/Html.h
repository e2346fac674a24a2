// The census as one self-contained HTML page: the data folder, when, the totals, a treemap of
// the mailboxes' sizes by account and the table of every mailbox, sortable and filterable by its
// own small script. Nothing is fetched from elsewhere.
#pragma once

#include <string>

#include "cli/Report.h"

namespace pelmora::census {

// The page for report, taken at time (UTC ISO 8601); comparedWith is the time of the census it
// was compared with ("" when it was not), whose changes then colour the treemap and draw a bar
// beside each row.
std::string HtmlPage(const Report& report, const std::string& time,
                     const std::string& comparedWith);

}  // namespace pelmora::census
