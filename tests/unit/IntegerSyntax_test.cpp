/*
 * Runs ParseInteger over a table of texts, each paired with the number it must give or with no
 * value. Decimal text must fit a signed 32-bit integer, so 2147483648 fails, while hex after $, x
 * or 0x is taken as a 32-bit pattern, so $80000000 gives the lowest value. The sign is applied
 * after that: $FFFFFFFF is -1, so -$FFFFFFFF is 1. Leading spaces pass, but a leading tab or a
 * trailing space fails.
 */
#include "settings/IntegerSyntax.h"

#include <gtest/gtest.h>

#include <optional>

namespace pelmora {
namespace {

TEST(IntegerSyntax, TableOfCases) {
  const std::optional<std::int32_t> kFails;
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      // Succeeding.
      {"120", 120},
      {"-8", -8},
      {"+5", 5},
      {"0042", 42},
      {"  42", 42},
      {"$1F", 31},
      {"0x1f", 31},
      {"x1F", 31},
      {"X1f", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"+$10", 16},
      {"  -0x10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"-0x80000000", -2147483647 - 1},  // negating the lowest value wraps to itself
      {"-$FFFFFFFF", 1},
      {"$7FFFFFFF", 2147483647},
      {"$0000000FF", 255},  // leading zeros do not count towards the 32 bits
      {"$000000000000", 0},
      {"0", 0},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"000000000002147483647", 2147483647},
      // Failing.
      {"", kFails},
      {"   ", kFails},
      {"42 ", kFails},
      {"1,024", kFails},
      {"3.5", kFails},
      {"2147483648", kFails},
      {"-2147483649", kFails},
      {"99999999999999999999", kFails},
      {"$100000000", kFails},
      {"0x", kFails},
      {"$", kFails},
      {"x", kFails},
      {"-", kFails},
      {"+", kFails},
      {"true", kFails},
      {"abc", kFails},
      {"- 5", kFails},
      {"--5", kFails},
      {"+-5", kFails},
      {"$-5", kFails},
      {"0x+5", kFails},
      {"\t42", kFails},
      {"\xE3\x80\x80"
       "42",
       kFails},          // an ideographic space is no blank here
      {"４２", kFails},  // nor are full-width digits digits
      {"$1G", kFails},
      {"0x1f ", kFails},
      {"42abc", kFails},
      {"1e3", kFails},
      {"00x10", kFails},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
  // The literal is split because "\02" would be read as one octal escape. The length of 3 is given
  // because a view made from the pointer alone would end at the NUL.
  EXPECT_EQ(ParseInteger(std::string_view("4\0"
                                          "2",
                                          3)),
            kFails);  // a NUL is a character too
}

}  // namespace
}  // namespace pelmora
