#include "cli/Compare.h"

#include <deque>
#include <unordered_map>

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
  std::unordered_map<std::string, std::deque<const SavedMailBox*>> earlier;
  for (const SavedMailBox& box : then.mailBoxes) earlier[box.line].push_back(&box);
  const std::optional<std::uint64_t> zero = 0;
  for (MailBox& box : report.mailBoxes) {
    const auto found = earlier.find(box.folder.value_or(""));
    if (found == earlier.end() || found->second.empty()) {
      box.since = MailBox::Since::kNew;
      box.change = {Difference(box.folders, zero), Difference(box.files, zero),
                    Difference(box.size, zero)};
      continue;
    }
    const SavedMailBox& old = *found->second.front();
    found->second.pop_front();
    box.since = MailBox::Since::kKept;
    box.change = {Difference(box.folders, old.folders), Difference(box.files, old.files),
                  Difference(box.size, old.bytes)};
  }
  // What is left of then is gone; in then's order.
  for (const SavedMailBox& old : then.mailBoxes) {
    auto& left = earlier[old.line];
    if (left.empty() || left.front() != &old) continue;
    left.pop_front();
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
