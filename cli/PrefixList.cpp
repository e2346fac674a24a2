#include "cli/PrefixList.h"

#include "cli/Escape.h"
#include "platform/Prefix.h"
#include "platform/Text.h"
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
  if (listing.given) {
    err << "pelmora-census: the Wine prefix " << text::ValidUtf8(listing.candidates.front().path)
        << " holds no DataDir of the mail client\n";
  } else {
    err << "pelmora-census: none of the " << listing.candidates.size()
        << " Wine prefixes found holds a DataDir of the mail client\n";
  }
  return 3;
}

}  // namespace pelmora::census
