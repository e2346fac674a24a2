// The prefix in use on Linux: given, named by the environment, or found; chosen once.
#include <algorithm>
#include <atomic>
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

Prefix At(const std::string& dir) {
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
  const std::vector<posix::PrefixCandidate> found =
      posix::FindPrefixes(posix::SearchRoots::For(posix::HomeFolder()), key, name);
  const int chosen = posix::ChoosePrefix(found);
  for (size_t i = 0; i < found.size(); ++i) {
    listing.candidates.push_back(
        {found[i].path, found[i].holdsKey, found[i].text, static_cast<int>(i) == chosen});
  }
  return listing;
}

Prefix Choose(const std::optional<std::string>& given, std::string_view key,
              std::string_view name) {
  for (const Candidate& c : Look(given, key, name).candidates) {
    if (c.used) return At(c.path);
  }
  return At(posix::HomeFolder() + "/.wine");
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
