// The Wine prefix that the Linux build reads the mail client's state from: HKEY_CURRENT_USER, the
// drives and the code page. Windows reads its own registry and has no prefix: there Supported()
// is false, Use does nothing and Look finds nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora::prefix {

// Whether this system reads a Wine prefix (the options --prefix and --prefixes exist).
bool Supported();

// From now on dir is the prefix, over WINEPREFIX and the search (the option --prefix). Called
// before any other thread runs.
void Use(const std::string& dir);

struct Candidate {
  std::string path;
  bool holdsKey = false;  // its user.reg holds the value
  std::string text;       // the value's text; "" when none
  bool used = false;      // a read of the value reads this prefix
};

struct Listing {
  // The prefix given (--prefix, else WINEPREFIX) alone, else every prefix the search found, in
  // its order.
  std::vector<Candidate> candidates;
  bool given = false;
};

// What a read of the value `name` under `key` would look at, and which prefix it would read:
// the given one, else the newest whose value is non-empty text (none is used when no prefix has
// one, and the read then finds nothing).
Listing Look(std::string_view key, std::string_view name);

}  // namespace pelmora::prefix
