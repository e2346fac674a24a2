// The census's warnings: each unreadable path once, in text a terminal shows and never acts on.
#include "cli/Warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora::census {
namespace {

TEST(Warnings, NameEachPathOnceWithoutControlCharacters) {
  Warnings warnings;
  EXPECT_FALSE(warnings.Any());
  folders::ProcessSink()->CannotRead("/m/\x1b]0;owned\x07/x", "Permission denied\x1b[2J");
  warnings.CannotRead("/m/\x1b]0;owned\x07/x", "Permission denied");  // the same path again
  warnings.CannotRead(
      "/m/\xc2\x9b"
      "31m",
      "No such file or directory");
  EXPECT_TRUE(warnings.Any());
  const std::vector<std::string> expected = {
      "pelmora-census: cannot read '/m/\\x1b]0;owned\\x07/x': Permission denied\\x1b[2J",
      "pelmora-census: cannot read '/m/\\xc2\\x9b31m': No such file or directory",
  };
  EXPECT_EQ(warnings.Take(), expected);
  EXPECT_TRUE(warnings.Take().empty());
}

}  // namespace
}  // namespace pelmora::census
