/*
 * Checks that ProvisionalTitle drops the folders, cuts the name at its first dot, and keeps the
 * first character while lowering the rest.
 */
#include "ui/Title.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(ProvisionalTitle, IsTheNameUpToItsFirstDotWithTheRestInLowerCase) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"C:\\Tools\\Pelmora.exe", "Pelmora"},
      {"C:\\Tools\\PELMORA.EXE", "Pelmora"},
      {"C:\\Tools.v2\\pel.mora.exe", "pel"},
      {"/usr/local/bin/pelmora", "pelmora"},
      {"D:\\ÄRGER.exe", "Ärger"},
      {"D:\\ΑΒΓ.exe", "Αβγ"},
      {"D:\\ПЁЛ.exe", "Пёл"},
      {"D:\\ペルモラ集計.exe", "ペルモラ集計"},
      {"D:\\𝐀BC.exe", "𝐀bc"},  // a first character outside the BMP stays whole
      {"noextension", "noextension"},
      {"C:\\Tools\\.hidden", ""},
  };
  // The cut comes at the name's first dot, not its last: pel.mora.exe gives "pel", and .hidden
  // gives an empty title.
  for (const Case& c : cases) EXPECT_EQ(ProvisionalTitle(c.path), c.title) << c.path;
}

}  // namespace
}  // namespace pelmora
