// The prefix in use on Linux: given, named by the environment, or found; chosen once.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <forward_list>
#include <mutex>

#include "platform/Prefix.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/HomeFolder_posix.h"
#include "platform/posix/PrefixSearch_posix.h"

namespace pelmora::prefix {
namespace {

std::optional<std::string> Given(const std::optional<std::string>& given) {
  if (given) return given;
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  return std::nullopt;
}

// Every prefix given to Use, kept to the end: a size worker of an earlier census may still map a
// path through the one it read.
struct Kept {
  std::mutex mutex;
  std::forward_list<Prefix> prefixes;
  std::atomic<const Prefix*> inUse{nullptr};
};

// Never destroyed, as a worker may still map a path while the process ends.
Kept& State() {
  static Kept* const kept = new Kept;
  return *kept;
}

}  // namespace

bool Supported() {
  return true;
}

Prefix At(const std::string& given) {
  // "~/.wine/" names the same prefix as "~/.wine"; its drives' folder must be spelt one way, since
  // the opener recognises paths through it by their start.
  std::string dir = given;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return {dir, dir + "/dosdevices/", posix::CodePageOfPrefix(dir)};
}

Listing Look(const std::optional<std::string>& given, std::string_view key, std::string_view name) {
  Listing listing;
  if (const auto named = Given(given)) {
    listing.given = true;
    const posix::PrefixCandidate found = posix::LookAt(*named, key, name);
    listing.candidates.push_back({found.path, found.holdsKey, found.text, true});
    return listing;
  }
  const posix::SearchRoots roots = posix::SearchRoots::For(posix::HomeFolder());
  const std::vector<posix::PrefixCandidate> found = posix::FindPrefixes(roots, key, name);
  listing.places = posix::PlacesLookedAt(roots);
  const int chosen = posix::ChoosePrefix(found);
  for (size_t i = 0; i < found.size(); ++i) {
    listing.candidates.push_back(
        {found[i].path, found[i].holdsKey, found[i].text, static_cast<int>(i) == chosen});
  }
  return listing;
}

Prefix Choose(const std::optional<std::string>& given, std::string_view key,
              std::string_view name) {
  return ChooseFrom(Look(given, key, name));
}

Prefix ChooseFrom(const Listing& listing) {
  for (const Candidate& c : listing.candidates) {
    if (c.used) return At(c.path);
  }
  return At(posix::HomeFolder() + "/.wine");
}

std::optional<std::string> Unusable(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return "there is no folder " + dir;
  if (!S_ISDIR(st.st_mode)) return dir + " is not a folder";
  if (stat((dir + "/user.reg").c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return dir + " holds no user.reg (it is no Wine prefix)";
  return std::nullopt;
}

std::optional<std::string> UnmappedDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
    return std::nullopt;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  const Prefix& prefix = InUse();
  const std::string link = prefix.drives + letter + ":";
  struct stat st {};
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (lstat(link.c_str(), &st) != 0)
    return std::string("the Wine prefix ") + prefix.path + " maps no drive " + upper + ":";
  if (stat(link.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::string("drive ") + upper + ": of the Wine prefix " + prefix.path +
           " leads to no folder";
  return std::nullopt;
}

void Use(Prefix prefix) {
  Kept& kept = State();
  std::lock_guard lock(kept.mutex);
  // One kept copy of each: harnesses that switch between a few prefixes keep a few.
  const auto same = [&prefix](const Prefix& p) {
    return p.path == prefix.path && p.drives == prefix.drives && p.codePage == prefix.codePage;
  };
  auto found = std::find_if(kept.prefixes.begin(), kept.prefixes.end(), same);
  if (found == kept.prefixes.end()) {
    kept.prefixes.push_front(std::move(prefix));
    found = kept.prefixes.begin();
  }
  kept.inUse.store(&*found, std::memory_order_release);
}

const Prefix& InUse() {
  if (const Prefix* prefix = State().inUse.load(std::memory_order_acquire)) return *prefix;
  static const Prefix* const fallback =
      new Prefix(At(Given(std::nullopt).value_or(posix::HomeFolder() + "/.wine")));
  return *fallback;
}

}  // namespace pelmora::prefix
