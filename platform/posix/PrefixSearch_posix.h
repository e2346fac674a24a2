// The Wine prefixes below a home folder, in the places where Wine and the prefix managers keep
// them, and the choice among them of the one a program's state is read from.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::posix {

struct PrefixCandidate {
  std::string path;       // the prefix's folder, as found (no trailing "/")
  bool holdsKey = false;  // its user.reg holds the value that was looked for
  std::string text;       // that value as text up to its first NUL; "" when none or not text
  timespec changed{};     // when its user.reg last changed
};

// The prefix at path as a candidate: its user.reg read for the value `name` under `key`.
PrefixCandidate LookAt(const std::string& prefix, std::string_view key, std::string_view name);

// Where the search looks besides the home itself: the managers resolve their folders through
// the XDG base directories.
struct SearchRoots {
  std::string home;
  std::string dataHome;    // $XDG_DATA_HOME when absolute, else home/.local/share
  std::string configHome;  // $XDG_CONFIG_HOME when absolute, else home/.config
  // These, as the environment sets them now, below home.
  static SearchRoots For(const std::string& home);
};

// Every folder holding a user.reg in these places, in this order, each folder once (the first way
// it is reached wins), where DATA is each of $XDG_DATA_HOME and ~/.local/share and CONFIG each of
// $XDG_CONFIG_HOME and ~/.config (the variable's first, when set):
//   ~/.wine;
//   Bottles: DATA/bottles/bottles/*/, the bottles of custom_bottles_path in DATA/bottles/data.yml,
//     then its Flatpak's (~/.var/app/com.usebottles.bottles/data/bottles/, the same two);
//   Lutris: the `prefix:` of `game:` in each CONFIG/lutris/games/*.yml and DATA/lutris/games/*.yml,
//     then its Flatpak's (~/.var/app/net.lutris.Lutris/config/ and data/), then ~/Games/*/;
//   PlayOnLinux (~/.PlayOnLinux/wineprefix/*/); CrossOver (~/.cxoffice/*/);
//   Steam Play: for each Steam folder (~/.steam/steam, DATA/Steam, the Flatpak's
//     ~/.var/app/com.valvesoftware.Steam/.local/share/Steam), its steamapps/compatdata/*/pfx/,
//     then that of each library its steamapps/libraryfolders.vdf (or config/libraryfolders.vdf)
//     names.
// The folders of one place come in byte order of their names. Each user.reg is read for the value
// `name` under `key`, only as far as that key (see ReadHiveValue); a user.reg that is no hive, a
// folder or a FIFO costs at most one read; a manager's file (a game file, data.yml,
// libraryfolders.vdf) longer than 64 KiB is not read.
std::vector<PrefixCandidate> FindPrefixes(const SearchRoots& roots, std::string_view key,
                                          std::string_view name);
// The same below home, with the XDG folders the environment names now.
std::vector<PrefixCandidate> FindPrefixes(const std::string& home, std::string_view key,
                                          std::string_view name);

// The candidate whose value is non-empty text and whose user.reg changed last (the program writes
// its hive when it runs, so that is the one in use); on a tie the earlier. -1 when none has one.
int ChoosePrefix(const std::vector<PrefixCandidate>& candidates);

// The places FindPrefixes looks in below roots, as a person would name them ("~/.wine",
// "Bottles (~/.local/share/bottles)", ...), for the message that says nothing was found.
std::vector<std::string> PlacesLookedAt(const SearchRoots& roots);

// The managers' files, read as their programs read them. Each takes the file's bytes (at most
// 64 KiB) and gives "" when the file says nothing of it or cannot be read.
// A Lutris game file (YAML): the `prefix` of its top-level `game` mapping, with a leading "~/"
// made home's; nothing nested deeper counts.
std::string LutrisGamePrefix(std::string_view yaml, const std::string& home);
// Bottles' data.yml (YAML): its top-level `custom_bottles_path`.
std::string BottlesCustomPath(std::string_view yaml, const std::string& home);
// Steam's libraryfolders.vdf (Valve's KeyValues text): the folder of each library, in the file's
// order: the "path" of each block under the top-level "libraryfolders" (and, in the older form,
// a numbered key's own value). At most 256 of them; nesting deeper than 32 is not read.
std::vector<std::string> SteamLibraryPaths(std::string_view vdf);

}  // namespace pelmora::posix
