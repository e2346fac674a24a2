/*
 * Returns early when a prefix would be used; otherwise it words the finding for a given prefix or
 * for a search, and then adds the ways on that both share.
 */
#include "cmdline/NothingFound.h"

#include "cmdline/ForTerminal.h"

namespace pelmora::cmdline {

std::optional<std::string> NothingFound(Program program, const prefix::Listing& listing,
                                        bool prefixOption) {
  if (!prefix::Supported()) return std::nullopt;
  for (const prefix::Candidate& c : listing.candidates) {
    // A used prefix whose text is empty does not count, so the message still appears.
    if (c.used && !c.text.empty()) return std::nullopt;
  }
  std::string text;
  if (listing.given && !listing.candidates.empty()) {
    text = "the Wine prefix " + listing.candidates.front().path + " (" +
           (prefixOption ? "--prefix" : "WINEPREFIX") +
           ") holds no DataDir of the mail client; name another with --prefix DIR";
    // Unsetting the variable helps only if the prefix came from it, not from --prefix.
    if (!prefixOption) text += " or unset WINEPREFIX to search";
  } else {
    const std::size_t n = listing.candidates.size();
    // Only 1 takes the singular: "1 Wine prefix", but "0 Wine prefixes".
    text = "none of the " + std::to_string(n) + " Wine prefix" + (n == 1 ? "" : "es") +
           " looked at holds a DataDir of the mail client (looked in ";
    for (std::size_t i = 0; i < listing.places.size(); ++i)
      text += (i == 0 ? "" : "; ") + listing.places[i];
    text += "); name the prefix with --prefix DIR or WINEPREFIX";
  }
  text += ", or the data folder with --data-dir DIR; pelmora-census --prefixes lists ";
  text += listing.given ? "what it reads" : "the prefixes found";
  // The line end is added after ForTerminal, which would write it as \x0a.
  return std::string(NameOf(program)) + ": " + ForTerminal(text) + "\n";
}

}  // namespace pelmora::cmdline
