#include "cli/PrefixList.h"

#include "cli/Escape.h"
#include "cmdline/NothingFound.h"
#include "platform/Prefix.h"
#include "scan/ScanMailBoxes.h"

namespace pelmora::census {

int ListPrefixes(const std::optional<std::string>& given, std::ostream& out, std::ostream& err) {
  const prefix::Listing listing = prefix::Look(given, kDataDirKey, kDataDirValue);
  bool found = false;
  for (const prefix::Candidate& c : listing.candidates) {
    out << Field(c.path) << '\t' << (c.holdsKey ? "key" : "no key") << '\t' << Field(c.text) << '\t'
        << (c.used ? "used" : "") << '\n';
    found = found || (c.used && !c.text.empty());
  }
  out.flush();
  if (found) return 0;
  if (const auto hint =
          cmdline::NothingFound(cmdline::Program::kCensus, listing, given.has_value()))
    err << *hint;
  return 3;
}

}  // namespace pelmora::census
