#include "scan/Row.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace pelmora {
namespace {

// A row keeps its texts in one block, each behind its length: every text must come back byte for
// byte, whatever its length, and replacing one must leave its neighbours alone.
TEST(Row, KeepsEveryTextExactly) {
  const std::string nul("a\0b", 3);
  const std::string texts[] = {"",
                               nul,
                               std::string(127, 'x'),
                               std::string(128, 'y'),
                               std::string(16383, 'z'),
                               std::string(16384, '\xff'),
                               "メールボックス"};
  for (const std::string& caption : texts) {
    Row row(caption);
    for (const std::string& text : texts) row.AppendSubItem(text);
    ASSERT_EQ(row.Caption(), caption);
    ASSERT_EQ(row.SubItemCount(), static_cast<int>(std::size(texts)));
    for (int i = 0; i < row.SubItemCount(); ++i) ASSERT_EQ(row.SubItem(i), texts[i]) << i;

    // Each cell replaced by a text of another length, across the length's byte boundaries.
    for (int i = 0; i < row.SubItemCount(); ++i) {
      const std::string& other = texts[(i + 3) % std::size(texts)];
      Row changed = row;
      ASSERT_TRUE(changed.SetSubItem(i, other));
      EXPECT_EQ(changed.Caption(), caption);
      for (int j = 0; j < row.SubItemCount(); ++j)
        EXPECT_EQ(changed.SubItem(j), i == j ? other : texts[j]) << i << "," << j;
    }
  }
  Row bare("bare");
  EXPECT_EQ(bare.SubItemCount(), 0);
  EXPECT_EQ(bare.SubItem(0), "");
  EXPECT_EQ(bare.SubItem(-1), "");
  EXPECT_FALSE(bare.SetSubItem(0, "x"));
  EXPECT_EQ(bare, Row("bare"));
}

}  // namespace
}  // namespace pelmora
