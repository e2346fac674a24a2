#include "scan/Counts.h"

#include <gtest/gtest.h>

#include <optional>

#include "fixtures/DataFolder.h"
#include "platform/Errors.h"
#include "scan/CountFormat.h"
#include "scan/PathCheck.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora::test {
namespace {

// One file, folders A and B; A holds folder C and three files, one of them hidden; B and C empty.
TEST(Counts, CountEveryDepthBelowTheFolderHiddenFilesIncluded) {
  DataFolder data;
  data.File("box/top.eml", "1");
  data.File("box/A/1.eml", "22");
  data.File("box/A/2.eml", "333");
  data.File("box/A/.hidden", "4444");
#ifdef _WIN32
  SetFileAttributesW(data.Host("box/A/.hidden").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
#endif
  data.Folder("box/A/C");
  data.Folder("box/B");
  const std::string box = data.Dir() + "box";
  EXPECT_EQ(CountFolders(box), 3u);
  EXPECT_EQ(CountFiles(box), 4u);
  EXPECT_EQ(CountFolders(box + kSep), 3u);  // a final separator changes nothing
  EXPECT_EQ(CountFiles(data.Dir() + "box" + kSep + "B"), 0u);
}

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
