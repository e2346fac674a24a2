// The search for Wine prefixes below a home folder, and the choice of the newest that holds a
// value.
#include "platform/posix/PrefixSearch_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/Registry.h"
#include "platform/posix/WineHive_posix.h"

namespace pelmora::posix {
namespace {

// The managers' own files (Lutris's game files, Bottles' data.yml, Steam's libraryfolders.vdf)
// are a few hundred bytes to a few KiB; more is not one of them.
constexpr size_t kMaxManagerFile = 1u << 16;
// SteamLibraryPaths stops reading once it has this many paths and returns those it has; a longer
// file is cut off, not refused.
constexpr size_t kMaxLibraries = 256;
// Bounds the stack of open block names in SteamLibraryPaths: a block opened inside 32 others ends
// the reading there.
constexpr size_t kMaxVdfDepth = 32;

// These three are relative to the home folder and have no leading slash, since FindPrefixes joins
// them as home + "/" + name.
constexpr const char* kBottlesFlatpak = ".var/app/com.usebottles.bottles/data";
constexpr const char* kLutrisFlatpak = ".var/app/net.lutris.Lutris";
constexpr const char* kSteamFlatpak = ".var/app/com.valvesoftware.Steam/.local/share/Steam";

// The names in folder that are folders (links followed), in byte order.
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // d_type only spares a stat for entries that cannot be folders. DT_UNKNOWN has to pass,
    // because some file systems never fill the type in; fstatat below then settles it, and follows
    // links.
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
      names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order. Sorting makes the candidates come out the same on each run, and
  // ChoosePrefix settles equal times by that order.
  std::sort(names.begin(), names.end());
  return names;
}

// A regular file's bytes when it holds at most kMaxManagerFile (never a FIFO's writer waited
// for); "" for anything else, a longer file too.
std::string SmallFile(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO return at once, so that fstat can turn it down; O_NOCTTY
  // keeps a terminal from becoming the process's controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  std::string bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // The one byte beyond the limit is how a longer file shows itself: 65536 bytes read are kept,
    // 65537 mean there is more, and the result is emptied instead of cut short.
    bytes.resize(kMaxManagerFile + 1);
    size_t have = 0;
    // One read may give fewer bytes than asked for, so reading goes on until the end of the file,
    // an error or a full buffer; an interrupted read is tried again.
    while (have < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    bytes.resize(have > kMaxManagerFile ? 0 : have);
  }
  close(fd);
  return bytes;
}

// A folder a manager's file names: absolute, or below the home with "~/".
std::string FolderNamed(const std::string& value, const std::string& home) {
  // substr(1) drops only the tilde: "~/Games/x" under "/home/u" gives "/home/u/Games/x". A
  // relative path, "~other/x" or an empty value gives "", which callers take as no folder.
  if (value.starts_with("~/")) return home + value.substr(1);
  return value.starts_with('/') ? value : std::string();
}

// The scalar at `key` of the top-level mapping (of its `section` mapping, when given) of a YAML
// document; "" when there is none or the document cannot be read.
std::string YamlScalar(std::string_view yaml, const char* section, const char* key) {
  // yaml-cpp reports malformed text by throwing, and a manager's broken file must not end the
  // search. The nodes are const so that looking up a missing key adds nothing and gives a node
  // that tests false.
  try {
    const YAML::Node root = YAML::Load(std::string(yaml));
    if (!root || !root.IsMap()) return {};
    const YAML::Node within = section ? root[section] : root;
    if (!within || !within.IsMap()) return {};
    const YAML::Node value = within[key];
    if (!value || !value.IsScalar()) return {};
    return value.Scalar();
  } catch (const std::exception&) {
    return {};
  }
}

// The sizes are compared first because std::equal runs over the length of a alone. The casts
// matter too: tolower is undefined for a negative char, which bytes above 127 can be.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Valve's KeyValues text, token by token: quoted strings (with \\, \", \n and \t), bare
// words, braces; // comments and [$CONDITION] marks are passed over.
class VdfTokens {
 public:
  enum Kind { kEnd, kString, kOpen, kClose };
  // Holds only a view, so the text must outlive the tokenizer.
  explicit VdfTokens(std::string_view text) : text_(text) {}

  // Skips blanks, comments and marks, then reads one token. value is cleared first, so it is empty
  // for braces and at the end; only kString fills it, and a quoted "" is a kString with an empty
  // value.
  Kind Next(std::string& value) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at_;
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
        // Stops at the newline itself, which the blank branch takes on the next round. A comment
        // or a mark that is never closed swallows the rest of the text.
        const size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else if (c == '[') {
        const size_t end = text_.find(']', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else {
        break;
      }
    }
    value.clear();
    if (at_ >= text_.size()) return kEnd;
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      return c == '{' ? kOpen : kClose;
    }
    if (c == '"') {
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        char d = text_[at_];
        // The backslash goes only before the four known characters: a\\b is read as a\b, while
        // a\qb keeps its backslash. Stepping over the escaped character here also keeps \" from
        // ending the string.
        if (d == '\\' && at_ + 1 < text_.size()) {
          const char e = text_[at_ + 1];
          if (e == '\\' || e == '"' || e == 'n' || e == 't') {
            d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            ++at_;
          }
        }
        value += d;
      }
      // For a string left open, at_ ends one past the size; the tests against size() take that as
      // the end, so the next call returns kEnd.
      ++at_;  // the closing quote
      return kString;
    }
    // Blanks, braces and quotes were dealt with above, so the first character is always taken and
    // each call moves forward.
    while (at_ < text_.size()) {
      const char d = text_[at_];
      if (d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == '"' || d == '{' || d == '}')
        break;
      value += d;
      ++at_;
    }
    return kString;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Gathers the candidates in order, each folder once.
class Search {
 public:
  // roots is kept by reference and must outlive the Search; key and name are copied.
  Search(const SearchRoots& roots, std::string_view key, std::string_view name)
      : roots_(roots), key_(key), name_(name) {}

  // Adds path as a candidate if it is a folder with a user.reg in it. The other methods only work
  // out paths and end up here, so this is the one place where duplicates are dropped.
  void Folder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return;
    struct stat folder {
    }, hive{};
    const std::string userReg = path + "/user.reg";
    if (stat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return;
    if (stat(userReg.c_str(), &hive) != 0) return;
    // Device and inode identify the folder however it was reached. Where ~/.steam/steam is a link
    // to ~/.local/share/Steam, each prefix below is kept once, under the path tried first.
    if (!seen_.insert({folder.st_dev, folder.st_ino}).second) return;
    found_.push_back(LookAt(path, key_, name_));
  }

  // Each folder below parent, with `inside` appended ("/pfx").
  void Each(const std::string& parent, const std::string& inside = {}) {
    if (parent.empty()) return;
    for (const std::string& name : SubFolders(parent)) Folder(parent + "/" + name + inside);
  }

  // Bottles keeping its data in `data` (DATA/bottles): its bottles, then those of its custom path.
  void Bottles(const std::string& data) {
    Each(data + "/bottles");
    Each(FolderNamed(BottlesCustomPath(SmallFile(data + "/data.yml"), roots_.home), roots_.home));
  }

  void LutrisGames(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> games;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The size test leaves out a file named just ".yml".
      if (name.size() > 4 && name.ends_with(".yml")) games.push_back(name);
    }
    closedir(dir);
    std::sort(games.begin(), games.end());
    for (const std::string& game : games) {
      const std::string prefix = LutrisGamePrefix(SmallFile(folder + "/" + game), roots_.home);
      if (prefix.starts_with('/')) Folder(prefix);
    }
  }

  // A Steam folder: its own Proton prefixes, then those of every library it lists.
  void Steam(const std::string& steam) {
    Each(steam + "/steamapps/compatdata", "/pfx");
    std::string vdf = SmallFile(steam + "/steamapps/libraryfolders.vdf");
    // Consulted when the first file is missing, empty or over the size limit, as SmallFile gives
    // "" for each of these.
    if (vdf.empty()) vdf = SmallFile(steam + "/config/libraryfolders.vdf");
    for (const std::string& library : SteamLibraryPaths(vdf)) {
      if (library.starts_with('/')) Each(library + "/steamapps/compatdata", "/pfx");
    }
  }

  // Moves the list out, so it is the last call to make on a Search.
  std::vector<PrefixCandidate> Take() { return std::move(found_); }

 private:
  const SearchRoots& roots_;
  const std::string key_, name_;
  std::set<std::pair<dev_t, ino_t>> seen_;
  std::vector<PrefixCandidate> found_;
};

// Each of the XDG folder (when set) and the default, once.
std::vector<std::string> Both(const std::string& xdg, const std::string& fallback) {
  // Compares text only: the same folder spelled with a trailing slash is returned twice, and
  // Search::Folder then drops the repeats.
  if (xdg == fallback) return {fallback};
  return {xdg, fallback};
}

// A relative or empty value counts as unset, so the result is not resolved against the current
// folder.
std::string Variable(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : fallback;
}

}  // namespace

// text is filled only for the two string types. A prefix whose value has another type is still
// listed with holdsKey set, but ChoosePrefix passes over it.
PrefixCandidate LookAt(const std::string& prefix, std::string_view key, std::string_view name) {
  PrefixCandidate candidate;
  candidate.path = prefix;
  const std::string userReg = prefix + "/user.reg";
  struct stat hive {};
  if (stat(userReg.c_str(), &hive) == 0) candidate.changed = hive.st_mtim;
  RegistryValue value;
  candidate.holdsKey = ReadHiveValue(userReg, key, name, value);
  if (candidate.holdsKey && (value.type == kRegSz || value.type == kRegExpandSz))
    candidate.text = RegistryText(value);
  return candidate;
}

SearchRoots SearchRoots::For(const std::string& home) {
  return {home, Variable("XDG_DATA_HOME", home + "/.local/share"),
          Variable("XDG_CONFIG_HOME", home + "/.config")};
}

std::vector<PrefixCandidate> FindPrefixes(const SearchRoots& roots, std::string_view key,
                                          std::string_view name) {
  const std::string& home = roots.home;
  const std::vector<std::string> data = Both(roots.dataHome, home + "/.local/share");
  const std::vector<std::string> config = Both(roots.configHome, home + "/.config");
  Search search(roots, key, name);
  // The order of these calls is the order of the result. It also decides which path a folder
  // reached twice is listed under, and which of two equally new prefixes ChoosePrefix takes.
  search.Folder(home + "/.wine");
  for (const std::string& d : data) search.Bottles(d + "/bottles");
  search.Bottles(home + "/" + kBottlesFlatpak + "/bottles");
  for (const std::string& c : config) search.LutrisGames(c + "/lutris/games");
  for (const std::string& d : data) search.LutrisGames(d + "/lutris/games");
  search.LutrisGames(home + "/" + kLutrisFlatpak + "/config/lutris/games");
  search.LutrisGames(home + "/" + kLutrisFlatpak + "/data/lutris/games");
  search.Each(home + "/Games");
  search.Each(home + "/.PlayOnLinux/wineprefix");
  search.Each(home + "/.cxoffice");
  search.Steam(home + "/.steam/steam");
  for (const std::string& d : data) search.Steam(d + "/Steam");
  search.Steam(home + "/" + kSteamFlatpak);
  return search.Take();
}

std::vector<PrefixCandidate> FindPrefixes(const std::string& home, std::string_view key,
                                          std::string_view name) {
  // The temporary roots live until this whole expression is done, which covers the Search that
  // refers to them.
  return FindPrefixes(SearchRoots::For(home), key, name);
}

// The list is written out by hand, not drawn from FindPrefixes: a place added there has to be
// added here as well.
std::vector<std::string> PlacesLookedAt(const SearchRoots& roots) {
  const std::string& home = roots.home;
  // The slash in the test keeps a sibling apart: with home "/home/u", "/home/u/.config" is shown
  // as "~/.config" and "/home/u2/x" stays whole.
  const auto shown = [&home](const std::string& path) {
    return path.starts_with(home + "/") ? "~" + path.substr(home.size()) : path;
  };
  std::string data, config;
  for (const std::string& d : Both(roots.dataHome, home + "/.local/share"))
    data += (data.empty() ? "" : ", ") + shown(d);
  for (const std::string& c : Both(roots.configHome, home + "/.config"))
    config += (config.empty() ? "" : ", ") + shown(c);
  return {
      "~/.wine",
      "Bottles (bottles in " + data + " and its Flatpak's, custom_bottles_path)",
      "Lutris (game files in " + config + ", " + data + " and its Flatpak's; ~/Games)",
      "PlayOnLinux (~/.PlayOnLinux)",
      "CrossOver (~/.cxoffice)",
      "Steam (~/.steam/steam, Steam in " + data +
          ", the Flatpak's, and the libraries of libraryfolders.vdf)",
  };
}

std::string LutrisGamePrefix(std::string_view yaml, const std::string& home) {
  return FolderNamed(YamlScalar(yaml, "game", "prefix"), home);
}

std::string BottlesCustomPath(std::string_view yaml, const std::string& home) {
  return FolderNamed(YamlScalar(yaml, nullptr, "custom_bottles_path"), home);
}

// Walks key and value pairs, with keys as the stack of open blocks. In "libraryfolders" { "0" {
// "path" "/a" } } the stack holds two names when "path" comes, so "/a" is taken; in the older
// "libraryfolders" { "1" "/b" } it holds one and the key is a number. Text that breaks the pattern
// ends the walk, and the paths found before it are kept.
std::vector<std::string> SteamLibraryPaths(std::string_view vdf) {
  std::vector<std::string> paths;
  std::vector<std::string> keys;  // the blocks we are in, outermost first
  VdfTokens tokens(vdf);
  std::string key, value;
  while (paths.size() < kMaxLibraries) {
    VdfTokens::Kind kind = tokens.Next(key);
    if (kind == VdfTokens::kEnd) break;
    if (kind == VdfTokens::kClose) {
      if (keys.empty()) break;
      keys.pop_back();
      continue;
    }
    if (kind == VdfTokens::kOpen) break;  // a block without a name: not Steam's file
    kind = tokens.Next(value);
    if (kind == VdfTokens::kOpen) {
      if (keys.size() >= kMaxVdfDepth) break;
      keys.push_back(key);
      continue;
    }
    // A key followed by a closing brace or by the end of the text has no value.
    if (kind != VdfTokens::kString) break;
    const bool inLibraries = !keys.empty() && SameWord(keys.front(), "libraryfolders");
    const bool numbered = !key.empty() && std::all_of(key.begin(), key.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    if (inLibraries && keys.size() == 2 && SameWord(key, "path")) paths.push_back(value);
    if (inLibraries && keys.size() == 1 && numbered) paths.push_back(value);  // the older form
  }
  return paths;
}

// Gives the index of the candidate with the latest change among those with a text, or -1 when none
// has one. With times 100.5, 101.2 and 101.2 it is 1: an equal time does not replace the earlier
// find.
int ChoosePrefix(const std::vector<PrefixCandidate>& candidates) {
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    const PrefixCandidate& c = candidates[static_cast<size_t>(i)];
    if (c.text.empty()) continue;
    if (chosen >= 0) {
      const timespec& best = candidates[static_cast<size_t>(chosen)].changed;
      // Nanoseconds count only when the seconds are equal; otherwise 100 s and 9 ns would beat 101
      // s and 1 ns.
      const bool newer = c.changed.tv_sec != best.tv_sec ? c.changed.tv_sec > best.tv_sec
                                                         : c.changed.tv_nsec > best.tv_nsec;
      if (!newer) continue;
    }
    chosen = i;
  }
  return chosen;
}

}  // namespace pelmora::posix
