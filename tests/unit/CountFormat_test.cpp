/*
 * Checks that FormatCount puts a comma between groups of three digits, keeps a minus sign in
 * front, and gives no text for numbers just past kMaxShownCount on either side of zero.
 */
#include "scan/CountFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::test {
namespace {

TEST(CountFormat, GroupsDigitsByThrees) {
  struct Case {
    std::int64_t value;
    std::optional<std::string> text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {kMaxShownCount, "922,337,203,685,477"},
      {kMaxShownCount + 1, std::nullopt},
      {-kMaxShownCount - 1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCount(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace pelmora::test
