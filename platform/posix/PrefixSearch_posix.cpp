// The search for Wine prefixes below a home folder, and the choice of the newest that holds a
// value.
#include "platform/posix/PrefixSearch_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "platform/Registry.h"
#include "platform/posix/WineHive_posix.h"

namespace pelmora::posix {
namespace {

// Lutris's game files are a few hundred bytes; more is not one of them.
constexpr size_t kMaxGameFile = 1u << 16;

// The names in folder that are folders (links followed), in byte order.
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Some file systems report DT_UNKNOWN for everything, so those entries and links go on to
    // fstatat; other types are dropped without that call.
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    // Flags of 0 follow a link to its target, so a dangling link fails here and is left out.
    if (fstatat(dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
      names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The first bytes of a regular file (never a FIFO's writer waited for), "" for anything else.
std::string SmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  std::string bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.resize(kMaxGameFile);
    ssize_t n;
    // One read is enough for a file of the expected size, and only an interrupted one is repeated.
    // A longer file is cut at 65536 bytes; a failed read ends as "".
    while ((n = read(fd, bytes.data(), bytes.size())) < 0 && errno == EINTR) {
    }
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  close(fd);
  return bytes;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The `prefix:` under the top-level `game:` of a Lutris game file; "" when it has none.
std::string LutrisPrefix(const std::string& file, const std::string& home) {
  const std::string text = SmallFile(file);
  bool inGame = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    // Blank lines and comments are skipped before the indentation is looked at; otherwise an
    // unindented comment inside the game: block would end it.
    if (Trimmed(line).empty() || Trimmed(line).starts_with('#')) continue;
    // An unindented line starts a new top-level key, so anything but a bare "game:" closes the
    // block.
    if (line.front() != ' ' && line.front() != '\t') {
      inGame = Trimmed(line) == "game:";
      continue;
    }
    const std::string_view entry = Trimmed(line);
    // The depth of the indentation is not checked: a prefix: nested further down below game:
    // matches too, and the first match is returned even when its value is empty.
    if (!inGame || !entry.starts_with("prefix:")) continue;
    std::string_view value = Trimmed(entry.substr(7));
    // The length check keeps a lone quote from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // Dropping only the "~" keeps the slash: "~/Games/x" with home "/home/u" gives
    // "/home/u/Games/x".
    if (value.starts_with("~/")) return home + std::string(value.substr(1));
    return std::string(value);
  }
  return {};
}

// Gathers the candidates in order, each folder once.
class Search {
 public:
  Search(const std::string& home, std::string_view key, std::string_view name)
      : home_(home), key_(key), name_(name) {}

  // Adds the folder at path unless it is missing, has no user.reg or was added before. The loop
  // stops at one character, so "/" stays "/".
  void Folder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return;
    struct stat folder {
    }, hive{};
    const std::string userReg = path + "/user.reg";
    if (stat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return;
    if (stat(userReg.c_str(), &hive) != 0) return;
    // Device and inode identify the folder whatever path led to it, so two Steam paths joined by a
    // link yield one candidate. The check comes before LookAt, which spares reading the same hive
    // twice.
    if (!seen_.insert({folder.st_dev, folder.st_ino}).second) return;
    found_.push_back(LookAt(path, key_, name_));
  }

  // Each folder below home's `below`, with `inside` appended ("/pfx").
  void Each(const std::string& below, const std::string& inside = {}) {
    const std::string parent = home_ + "/" + below;
    for (const std::string& name : SubFolders(parent)) Folder(parent + "/" + name + inside);
  }

  void LutrisGames(const std::string& below) {
    const std::string folder = home_ + "/" + below;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> games;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.ends_with(".yml")) games.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting makes it repeatable which path wins for a shared
    // prefix and which candidate wins a tie.
    std::sort(games.begin(), games.end());
    for (const std::string& game : games) {
      const std::string prefix = LutrisPrefix(folder + "/" + game, home_);
      // A relative path would be resolved against the process's working directory, so it is
      // dropped, as is the "" of a game without a prefix.
      if (prefix.starts_with('/')) Folder(prefix);
    }
  }

  // Moves the list out, so it is called once, after the last place has been searched.
  std::vector<PrefixCandidate> Take() { return std::move(found_); }

 private:
  const std::string home_;
  const std::string key_, name_;
  std::set<std::pair<dev_t, ino_t>> seen_;
  std::vector<PrefixCandidate> found_;
};

}  // namespace

PrefixCandidate LookAt(const std::string& prefix, std::string_view key, std::string_view name) {
  PrefixCandidate candidate;
  candidate.path = prefix;
  const std::string userReg = prefix + "/user.reg";
  struct stat hive {};
  // When stat fails, changed stays zero, which ranks as the oldest time in ChoosePrefix.
  if (stat(userReg.c_str(), &hive) == 0) candidate.changed = hive.st_mtim;
  RegistryValue value;
  candidate.holdsKey = ReadHiveValue(userReg, key, name, value);
  // A value of another type leaves text empty while holdsKey is true, so ChoosePrefix passes over
  // that candidate.
  if (candidate.holdsKey && (value.type == kRegSz || value.type == kRegExpandSz))
    candidate.text = RegistryText(value);
  return candidate;
}

std::vector<PrefixCandidate> FindPrefixes(const std::string& home, std::string_view key,
                                          std::string_view name) {
  Search search(home, key, name);
  // The order of these calls matters: Search keeps the first path to a folder, and ChoosePrefix
  // settles ties by position.
  search.Folder(home + "/.wine");
  search.Each(".local/share/bottles/bottles");
  search.Each(".var/app/com.usebottles.bottles/data/bottles/bottles");
  search.LutrisGames(".config/lutris/games");
  search.LutrisGames(".local/share/lutris/games");
  search.Each("Games");
  search.Each(".PlayOnLinux/wineprefix");
  search.Each(".cxoffice");
  search.Each(".steam/steam/steamapps/compatdata", "/pfx");
  search.Each(".local/share/Steam/steamapps/compatdata", "/pfx");
  return search.Take();
}

int ChoosePrefix(const std::vector<PrefixCandidate>& candidates) {
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    const PrefixCandidate& c = candidates[static_cast<size_t>(i)];
    if (c.text.empty()) continue;
    if (chosen >= 0) {
      const timespec& best = candidates[static_cast<size_t>(chosen)].changed;
      // Nanoseconds count only when the seconds are equal: 11 s 100 ns is newer than 10 s 900 ns.
      // Equal times are not newer, so the earlier candidate stays.
      const bool newer = c.changed.tv_sec != best.tv_sec ? c.changed.tv_sec > best.tv_sec
                                                         : c.changed.tv_nsec > best.tv_nsec;
      if (!newer) continue;
    }
    chosen = i;
  }
  return chosen;
}

}  // namespace pelmora::posix
