#include "settings/IntegerSyntax.h"

namespace pelmora {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  const std::string_view rest = text.substr(pos);

  size_t digits = 0;  // where the hexadecimal digits start, 0 when the number is decimal
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    digits = 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    digits = 2;
  }
  if (digits > 0) {
    if (digits == rest.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (size_t i = digits; i < rest.size(); ++i) {
      const int d = HexDigit(rest[i]);
      if (d < 0 || value > 0x0FFFFFFFu) return std::nullopt;  // not a digit, or past 32 bits
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    // Two's complement: the 32 bits are the signed value, and "-" negates it with wrap-around.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  if (rest.empty()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace pelmora
