#include "scan/PathCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/DataFolder.h"
#include "platform/Errors.h"

namespace pelmora::test {
namespace {

// The checks run in a fixed order; each case fails exactly one check, or passes the early ones
// and ends at "not found".
TEST(PathCheck, ChecksInOrderWithTheirTexts) {
  const char* kLong = "指定されたパスが長すぎます";
  const char* kFormat = "パスの形式がサポートされていません";
  const char* kInvalid = "パスに無効な文字が含まれています";
  const char* kMissing = "指定されたパスが見つかりません";
  DataFolder data;
  data.File("file.txt", "x");
  const std::string dir = data.Dir();
  const std::string missing = dir + "missing";
  struct Case {
    std::string path;
    const char* error;  // nullptr: passes
  } cases[] = {
      {dir, nullptr},
      {dir + "file.txt", kMissing},
      {missing, kMissing},
      {std::string(247, 'x'), kMissing},
      {std::string(248, 'x'), kLong},
      {std::string(248, 'x') + ":|", kLong},          // length comes first
      {"\\\\?\\" + std::string(300, 'x'), kMissing},  // no limit behind the prefix
      {"\\\\?\\C:\\x:y", kFormat},
      {"\\\\?\\UNC\\server\\share:x", kFormat},
      {"C:\\no\\such\\folder", kMissing},
      {"1:\\x", kFormat},  // only a letter makes a drive
      {"C:\\a:b", kFormat},
      {missing + ":|", kFormat},  // the colon comes before the characters
      {missing + "|", kInvalid},
      {missing + "<", kInvalid},
      {missing + ">", kInvalid},
      {missing + "\"", kInvalid},
      {missing + "\x1f", kInvalid},
      {"   ", kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      CheckFolderPath(c.path);
      EXPECT_EQ(c.error, nullptr);
    } catch (const Error& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // 247 UTF-16 units pass the length check however many bytes their UTF-8 takes.
  std::string wide;
  for (int i = 0; i < 247; ++i) wide += "あ";
  EXPECT_THROW(
      try { CheckFolderPath(wide); } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kMissing);
        throw;
      },
      Error);
}

}  // namespace
}  // namespace pelmora::test
