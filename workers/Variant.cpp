// VariantToInt64: the conversion the size worker applies to the service's number.
#include "workers/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/Errors.h"

namespace pelmora {

namespace {

const char* const kCannotConvert = "バリアント値を整数に変換できません";
const char* const kOverflow = "オーバーフローしました";

// Nearest whole number, an exact half to the even neighbour; errors outside the 64-bit range.
std::int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) throw Error(kCannotConvert);
  const double whole = std::nearbyint(value);  // the default rounding mode: half to even
  // The upper bound is exclusive because 2^63 is itself a double, one above the largest result,
  // and casting it would be undefined. Infinities fail here too.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) throw Error(kOverflow);
  return static_cast<std::int64_t>(whole);
}

// Stays in integers, so large amounts keep digits a double would lose. 25000 leaves quotient 2 and
// an exact half, and 2 is even, so it stays 2; -15000 leaves -1, which is odd, and steps away from
// zero to -2.
std::int64_t FromCurrency(std::int64_t scaled) {
  std::int64_t quotient = scaled / 10000;
  const std::int64_t remainder = scaled % 10000;  // same sign as scaled
  const std::int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
  if (twice > 10000 || (twice == 10000 && quotient % 2 != 0)) quotient += scaled < 0 ? -1 : 1;
  return quotient;
}

std::int64_t FromText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string_view digits = text;
  // std::from_chars takes a leading minus but no plus.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) throw Error(kCannotConvert);
  std::int64_t whole = 0;
  // Integers are tried first, since a double is inexact beyond 2^53. For "2.5" the parse stops at
  // the point, so end falls short and the double parse below gives 2.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  if (error == std::errc() && end == digits.data() + digits.size()) return whole;
  if (error == std::errc::result_out_of_range && end == digits.data() + digits.size())
    throw Error(kOverflow);
  double value = 0;
  auto [fend, ferror] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (fend != digits.data() + digits.size()) throw Error(kCannotConvert);
  if (ferror == std::errc::result_out_of_range) throw Error(kOverflow);
  // from_chars reads "inf" and "nan" without an error; infinity is refused here as no number, NaN
  // in RoundHalfEven.
  if (ferror != std::errc() || std::isinf(value)) throw Error(kCannotConvert);
  return RoundHalfEven(value);
}

struct ToInt64 {
  std::int64_t operator()(VariantEmpty) const { return 0; }
  std::int64_t operator()(VariantNull) const { throw Error(kCannotConvert); }
  std::int64_t operator()(std::uint64_t v) const {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw Error(kOverflow);
    return static_cast<std::int64_t>(v);
  }
  std::int64_t operator()(float v) const { return RoundHalfEven(v); }
  std::int64_t operator()(double v) const { return RoundHalfEven(v); }
  std::int64_t operator()(VariantDate v) const { return RoundHalfEven(v.days); }
  std::int64_t operator()(VariantCurrency v) const { return FromCurrency(v.scaled); }
  std::int64_t operator()(const std::string& v) const { return FromText(v); }
  // Takes the integer forms without an overload of their own, as an exact non-template match wins.
  // Each fits in 64 signed bits; only std::uint64_t needs the range check above.
  template <typename Integer>
  std::int64_t operator()(Integer v) const {
    return static_cast<std::int64_t>(v);
  }
};

}  // namespace

std::int64_t VariantToInt64(const Variant& value) {
  return std::visit(ToInt64{}, value);
}

}  // namespace pelmora
