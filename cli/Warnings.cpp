/*
 * Registers itself as the walks' sink, then gathers a line per unreadable path under one mutex
 * until Take empties the list.
 */
#include "cli/Warnings.h"

#include <utility>

#include "cli/Escape.h"

namespace pelmora::census {

Warnings::Warnings() {
  folders::SetUnreadableSink(this);
}

Warnings::~Warnings() {
  folders::SetUnreadableSink(nullptr);
}

void Warnings::CannotRead(const std::string& hostPath, const std::string& reason) {
  std::string line =
      "pelmora-census: cannot read '" + Printable(hostPath) + "': " + Printable(reason);
  const std::lock_guard lock(mutex_);
  // Take leaves seen_ alone, so a path met again adds no line, even with another reason.
  if (seen_.insert(hostPath).second) lines_.push_back(std::move(line));
}

std::vector<std::string> Warnings::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(lines_, {});
}

bool Warnings::Any() {
  const std::lock_guard lock(mutex_);
  // Tests seen_ because lines_ is empty again after Take.
  return !seen_.empty();
}

}  // namespace pelmora::census
