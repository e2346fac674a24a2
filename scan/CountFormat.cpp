/*
 * Groups a count's digits for display; the one-argument form only fetches the locale's separator
 * for the other.
 */
#include "scan/CountFormat.h"

#include "platform/Locale.h"

namespace pelmora {

std::optional<std::string> FormatCount(std::int64_t value) {
  return FormatCount(value, locale::ThousandsSeparator());
}

std::optional<std::string> FormatCount(std::int64_t value, std::string_view separator) {
  // This bound also keeps the negation below from overflowing.
  if (value > kMaxShownCount || value < -kMaxShownCount) return std::nullopt;
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string text = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567, seven digits, separators go before i = 1 and i = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
    text += digits[i];
  }
  return text;
}

}  // namespace pelmora
