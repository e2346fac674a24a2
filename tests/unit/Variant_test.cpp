/*
 * Pins down VariantToInt64 through two tables: values it must convert, with the rounding each kind
 * gets, and values it must refuse by throwing Error. The limits of the 64-bit range appear in
 * both, so a change to the rounding or range checks shows up on either side.
 */
#include "workers/Variant.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/Errors.h"

namespace pelmora {
namespace {

TEST(VariantToInt64, ConvertsEveryNumberKind) {
  // A double cannot hold this value: the nearest is 2^63, which the second table refuses. The text
  // "9223372036854775807" must therefore reach the result without passing through a double.
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    // The type written in each row picks the alternative held, and with it the conversion tested:
    // 45000.5 as a VariantDate gives 45000, while VariantCurrency{2'5000} means 2.5 and gives 2.
    Variant value;
    std::int64_t expected;
  } cases[] = {
      {VariantEmpty{}, 0},
      {std::int8_t{-5}, -5},
      {std::uint8_t{255}, 255},
      {std::int16_t{-32768}, -32768},
      {std::uint16_t{65535}, 65535},
      {std::int32_t{-7}, -7},
      {std::uint32_t{4'000'000'000u}, 4'000'000'000},
      {kMin, kMin},
      {std::uint64_t{9'223'372'036'854'775'807u}, kMax},
      // halves go to the even neighbour
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999, 2},
      {2.5001, 3},
      {1.5f, 2},
      {VariantDate{45000.5}, 45000},
      {VariantDate{45001.5}, 45002},
      {-9223372036854775808.0, kMin},
      // currency: the value times 10000, rounded the same way
      {VariantCurrency{123'4567}, 123},
      {VariantCurrency{2'5000}, 2},
      {VariantCurrency{3'5000}, 4},
      {VariantCurrency{-2'5000}, -2},
      {VariantCurrency{-3'5001}, -4},
      {VariantCurrency{kMax}, 922'337'203'685'478},
      // text is parsed
      {std::string("1234"), 1234},
      {std::string(" -42 "), -42},
      {std::string("+7"), 7},
      {std::string("2.5"), 2},
      {std::string("3.5"), 4},
      {std::string("1e3"), 1000},
      {std::string("9223372036854775807"), kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.value.index() << " expected " << c.expected);
    EXPECT_EQ(VariantToInt64(c.value), c.expected);
  }
}

TEST(VariantToInt64, RefusesWhatIsNoNumberOrDoesNotFit) {
  // VariantNull is refused although VariantEmpty converts to 0. For doubles the range is lopsided:
  // -2^63 converts, but 2^63 and the next double below -2^63 do not.
  const Variant cases[] = {
      VariantNull{},
      std::uint64_t{9'223'372'036'854'775'808u},
      9223372036854775808.0,
      -9223372036854777856.0,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<float>::infinity(),
      VariantDate{1e300},
      std::string(""),
      std::string("  "),
      std::string("12abc"),
      std::string("abc"),
      std::string("nan"),
      std::string("inf"),
      std::string("9223372036854775808"),
      std::string("1e400"),
  };
  for (const Variant& v : cases) {
    SCOPED_TRACE(testing::Message() << "index " << v.index());
    // Another exception type fails the row too, so a parsing or range failure has to arrive as
    // Error.
    EXPECT_THROW(VariantToInt64(v), Error);
  }
}

}  // namespace
}  // namespace pelmora
