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

// Every folder holding a user.reg in these places below home, in this order, each folder once
// (the first way it is reached wins): ~/.wine; Bottles (~/.local/share/bottles/bottles/*/, then
// its Flatpak data ~/.var/app/com.usebottles.bottles/data/bottles/bottles/*/); Lutris (the
// `prefix:` of each game in ~/.config/lutris/games/*.yml and ~/.local/share/lutris/games/*.yml,
// then ~/Games/*/); PlayOnLinux (~/.PlayOnLinux/wineprefix/*/); CrossOver (~/.cxoffice/*/);
// Steam Play (~/.steam/steam/steamapps/compatdata/*/pfx/, then
// ~/.local/share/Steam/steamapps/compatdata/*/pfx/). The folders of one place come in byte order
// of their names. Each user.reg is read for the value `name` under `key`, only as far as that key
// (see ReadHiveValue); a user.reg that is no hive, a folder or a FIFO costs at most one read.
std::vector<PrefixCandidate> FindPrefixes(const std::string& home, std::string_view key,
                                          std::string_view name);

// The candidate whose value is non-empty text and whose user.reg changed last (the program writes
// its hive when it runs, so that is the one in use); on a tie the earlier. -1 when none has one.
int ChoosePrefix(const std::vector<PrefixCandidate>& candidates);

}  // namespace pelmora::posix
