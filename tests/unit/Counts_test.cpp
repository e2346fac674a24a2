#include "scan/Counts.h"

#include <gtest/gtest.h>

#include "fixtures/DataFolder.h"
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

}  // namespace
}  // namespace pelmora::test
