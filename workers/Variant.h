// The number forms the file-system service hands its sizes out in, and their one conversion to a
// count.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace pelmora {

// A number as the service hands it out, in the forms a platform variant can take.
struct VariantEmpty {};
struct VariantNull {};
struct VariantCurrency {
  std::int64_t scaled;  // the value times 10000
};
struct VariantDate {
  double days;
};
using Variant =
    std::variant<VariantEmpty, VariantNull, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                 std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                 VariantCurrency, VariantDate, std::string>;

// The variant as a signed 64-bit integer: floats round half to even, currency is divided by 10000
// the same way, text is parsed, empty gives 0. Throws Error for null, non-numbers and overflow.
std::int64_t VariantToInt64(const Variant& value);

}  // namespace pelmora
