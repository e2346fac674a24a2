// The prefix in use on Linux: given, named by the environment, or found.
#include "platform/posix/WinePrefix_posix.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/Prefix.h"
#include "platform/posix/HomeFolder_posix.h"
#include "platform/posix/PrefixSearch_posix.h"

namespace pelmora::posix {
namespace {

// The given prefix and the last choice of the search, for the home it searched. Size workers map
// paths through WinePrefix while the main thread chooses again.
struct InUse {
  // Guards the three strings below; readers take copies under it.
  std::mutex mutex;
  std::string given;
  // chosen counts only while home is still the current home; empty means that the last search
  // chose nothing.
  std::string home, chosen;
};

InUse& State() {
  static InUse state;
  return state;
}

// A prefix passed to Use beats WINEPREFIX, and a variable set to an empty string counts as unset.
std::optional<std::string> Given() {
  InUse& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (!state.given.empty()) return state.given;
  }
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  return std::nullopt;
}

}  // namespace

std::string WinePrefix() {
  if (auto given = Given()) return *given;
  const std::string home = HomeFolder();
  InUse& state = State();
  std::lock_guard lock(state.mutex);
  // After a choice made for /home/a, a call whose home is /home/b ignores it and gets
  // /home/b/.wine.
  if (!state.chosen.empty() && state.home == home) return state.chosen;
  return home + "/.wine";
}

std::string PrefixFor(std::string_view key, std::string_view name) {
  if (auto given = Given()) return *given;
  const std::string home = HomeFolder();
  // The search runs before the lock is taken, so workers calling WinePrefix do not wait for it.
  const std::vector<PrefixCandidate> found = FindPrefixes(home, key, name);
  const int chosen = ChoosePrefix(found);
  InUse& state = State();
  std::lock_guard lock(state.mutex);
  state.home = home;
  // A negative index clears the earlier choice, so WinePrefix falls back to ~/.wine just as this
  // call does.
  state.chosen = chosen < 0 ? std::string() : found[static_cast<size_t>(chosen)].path;
  return chosen < 0 ? home + "/.wine" : state.chosen;
}

}  // namespace pelmora::posix

namespace pelmora::prefix {

bool Supported() {
  return true;
}

// An empty dir withdraws the given prefix: the environment or the search decides again.
void Use(const std::string& dir) {
  posix::InUse& state = posix::State();
  std::lock_guard lock(state.mutex);
  state.given = dir;
}

// Reports candidates without storing a choice, so WinePrefix answers as before. A given prefix is
// the sole candidate and is marked chosen even when it lacks the key; an index of -1 leaves all
// found ones unmarked.
Listing Look(std::string_view key, std::string_view name) {
  Listing listing;
  if (auto given = posix::Given()) {
    listing.given = true;
    const posix::PrefixCandidate found = posix::LookAt(*given, key, name);
    listing.candidates.push_back({found.path, found.holdsKey, found.text, true});
    return listing;
  }
  const std::vector<posix::PrefixCandidate> found =
      posix::FindPrefixes(posix::HomeFolder(), key, name);
  const int chosen = posix::ChoosePrefix(found);
  for (size_t i = 0; i < found.size(); ++i) {
    listing.candidates.push_back(
        {found[i].path, found[i].holdsKey, found[i].text, static_cast<int>(i) == chosen});
  }
  return listing;
}

}  // namespace pelmora::prefix
