#include "cli/Compare.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelmora::census {

namespace {

std::optional<std::int64_t> Difference(const std::optional<std::uint64_t>& now,
                                       const std::optional<std::uint64_t>& then) {
  if (!now || !then) return std::nullopt;
  // Two's complement: exact for any change a file system can hold.
  return static_cast<std::int64_t>(*now - *then);
}

}  // namespace

const SavedCensus* Choose(const History& history, const std::string& dataDir, std::size_t nth,
                          bool anyOther) {
  if (nth == 0) return nullptr;
  std::size_t seen = 0;
  bool any = false;
  for (auto it = history.censuses.rbegin(); it != history.censuses.rend(); ++it) {
    if (it->dataDir != dataDir) continue;
    any = true;
    if (++seen == nth) return &*it;
  }
  if (any || !anyOther || history.censuses.size() < nth) return nullptr;
  return &history.censuses[history.censuses.size() - nth];
}

void Compare(Report& report, const SavedCensus& then) {
  // Each line's saved mailboxes in then's order, as a chain: first[line], then next[i] onwards.
  constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  const std::size_t count = then.mailBoxes.size();
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> chain;  // first, last
  chain.reserve(count);
  std::vector<std::size_t> next(count, kEnd);
  std::vector<bool> matched(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    auto [it, added] = chain.try_emplace(then.mailBoxes[i].line, i, i);
    if (!added) {
      next[it->second.second] = i;
      it->second.second = i;
    }
  }
  const std::optional<std::uint64_t> zero = 0;
  for (MailBox& box : report.mailBoxes) {
    const auto found = chain.find(box.folder.value_or(""));
    if (found == chain.end() || found->second.first == kEnd) {
      box.since = MailBox::Since::kNew;
      box.change = {Difference(box.folders, zero), Difference(box.files, zero),
                    Difference(box.size, zero)};
      continue;
    }
    const std::size_t at = found->second.first;
    found->second.first = next[at];
    matched[at] = true;
    const SavedMailBox& old = then.mailBoxes[at];
    box.since = MailBox::Since::kKept;
    box.change = {Difference(box.folders, old.folders), Difference(box.files, old.files),
                  Difference(box.size, old.bytes)};
  }
  // What is left of then is gone; in then's order.
  for (std::size_t i = 0; i < count; ++i) {
    if (matched[i]) continue;
    const SavedMailBox& old = then.mailBoxes[i];
    MailBox gone;
    gone.account = old.account;
    gone.folder = old.line;
    gone.since = MailBox::Since::kGone;
    gone.change = {Difference(zero, old.folders), Difference(zero, old.files),
                   Difference(zero, old.bytes)};
    report.mailBoxes.push_back(std::move(gone));
  }
  report.compared = true;
}

}  // namespace pelmora::census
