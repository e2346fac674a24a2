// The count format "###,##0": every count and size the list shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The largest value whose fixed-point form (the value times 10000) fits a signed 64-bit integer.
inline constexpr std::int64_t kMaxShownCount = 922'337'203'685'477;

// Whole digits grouped by threes with the user's thousands separator, "0" for zero. Nothing when
// the value's fixed-point form does not fit (beyond kMaxShownCount either way).
std::optional<std::string> FormatCount(std::int64_t value);
// The same with the separator given (a scan asks the locale once).
std::optional<std::string> FormatCount(std::int64_t value, std::string_view separator);

}  // namespace pelmora
