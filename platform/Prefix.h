// The Wine prefix that the Linux build reads the mail client's state from: HKEY_CURRENT_USER, the
// drives and the code page. A program chooses it once, at start, and hands it to Use; from then on
// the registry, the drive mapping and the ANSI code page read that one value, which never changes,
// so that any thread may read it without a lock. Windows reads its own registry and has no
// prefix: there Supported() is false, every prefix is empty, Use does nothing and Look finds
// nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::prefix {

// Whether this system reads a Wine prefix (the options --prefix and --prefixes exist).
bool Supported();

// One prefix as the program reads it, with what the file layer needs of it worked out once.
struct Prefix {
  std::string path;      // its folder, as given or found; "" on Windows
  std::string drives;    // path + "/dosdevices/", where the drive letters' links lie
  std::string codePage;  // iconv's name of its ANSI code page: system.reg's, else the locale's
};

// The prefix at dir, its code page read now from its system.reg (the locale's when it has none,
// names none, or names one iconv lacks).
Prefix At(const std::string& dir);

struct Candidate {
  std::string path;
  bool holdsKey = false;  // its user.reg holds the value
  std::string text;       // the value's text; "" when none
  bool used = false;      // the prefix Choose takes
};

struct Listing {
  // The prefix given (--prefix, else WINEPREFIX) alone, else every prefix the search found, in
  // its order.
  std::vector<Candidate> candidates;
  bool given = false;
  // Where the search looked, as a person names the places ("~/.wine", "Bottles (...)"); empty
  // when a prefix was given.
  std::vector<std::string> places;
};

// What a program started now would read the value `name` under `key` from: `given` (--prefix),
// else WINEPREFIX when set, alone; else the search's prefixes below the home, the newest whose
// value is non-empty text marked used (none is, when no prefix has one).
Listing Look(const std::optional<std::string>& given, std::string_view key, std::string_view name);

// The prefix Look marks used, else ~/.wine, as At makes it.
Prefix Choose(const std::optional<std::string>& given, std::string_view key, std::string_view name);
// The same for a listing Look made.
Prefix ChooseFrom(const Listing& listing);

// Why dir cannot be read as a Wine prefix: "there is no folder DIR", "DIR is not a folder", "DIR
// holds no user.reg"; nothing when it can (and on Windows).
std::optional<std::string> Unusable(const std::string& dir);

// When path begins with a drive letter that the prefix in use maps to no folder (no link in its
// dosdevices, or one that leads nowhere): a clause that says so, naming the prefix. Nothing
// otherwise, and on Windows.
std::optional<std::string> UnmappedDrive(std::string_view path);

// Makes prefix the one the registry, the drive mapping and the code page read from now on. The
// programs call it once at start, before any other thread runs (tests: between cases). Every
// prefix once in use stays valid until the process ends, so a late reader never meets a freed one.
void Use(Prefix prefix);

// The prefix in use: the last one given to Use; until then the one WINEPREFIX names, else
// ~/.wine, as At makes it on the first call (for tools and tests that choose none). Any thread;
// after the first call, one atomic load.
const Prefix& InUse();

}  // namespace pelmora::prefix
