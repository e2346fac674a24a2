// Windows paths onto the host's files through the Wine prefix, and whole-file reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TestPrefix.h"
#include "platform/Files.h"
#include "platform/Locale.h"

namespace pelmora {
namespace {

using test::TestPrefix;

TEST(HostPath, DriveLettersGoThroughThePrefixAndNamesMatchWithoutCase) {
  TestPrefix prefix;
  const test::fs::path c = prefix.AddDrive('c');
  test::fs::create_directories(c / "Users/Me/Mail/Box");
  test::WriteBytes(c / "Users/Me/Mail/Folder.lst", "Box\r\n");
  const std::string drive = test::Utf8(prefix.Path()) + "/dosdevices/c:";
  struct Case {
    const char* path;
    std::string expected;
  } cases[] = {
      {"C:\\Users\\Me\\Mail\\Folder.lst", drive + "/Users/Me/Mail/Folder.lst"},
      {"c:\\USERS\\me\\mail\\folder.LST", drive + "/Users/Me/Mail/Folder.lst"},
      {"C:\\users\\me\\mail\\", drive + "/Users/Me/Mail/"},
      {"C:/users/me", drive + "/Users/Me"},
      {"C:users", drive + "/Users"},
      {"C:\\", drive + "/"},
      // Below a missing name nothing is looked up; the rest is taken as it stands.
      {"C:\\users\\Nobody\\MAIL\\x", drive + "/Users/Nobody/MAIL/x"},
      {"C:\\users\\me\\mail\\Folder.lst\\x", drive + "/Users/Me/Mail/Folder.lst/x"},
      {"D:\\Data\\x", test::Utf8(prefix.Path()) + "/dosdevices/d:/Data/x"},
      {"\\\\?\\C:\\users", drive + "/Users"},
      {"\\\\server\\share\\x", test::Utf8(prefix.Path()) + "/dosdevices/unc/server/share/x"},
      {"/already/a host/path", "/already/a host/path"},
      {"", ""},
  };
  for (const auto& row : cases) EXPECT_EQ(files::HostPath(row.path), row.expected) << row.path;
  // A host data folder joined with a Folder.lst line.
  EXPECT_EQ(files::HostPath(drive + "/users\\me\\MAIL\\box"), drive + "/Users/Me/Mail/Box");
}

TEST(HostPath, AnExactNameIsPreferredOverOneDifferingInCase) {
  TestPrefix prefix;
  const test::fs::path c = prefix.AddDrive('c');
  test::fs::create_directories(c / "box");
  test::fs::create_directories(c / "BOX");
  const std::string drive = test::Utf8(prefix.Path()) + "/dosdevices/c:";
  EXPECT_EQ(files::HostPath("C:\\box\\"), drive + "/box/");
  EXPECT_EQ(files::HostPath("C:\\BOX\\"), drive + "/BOX/");
}

TEST(ReadWholeFile, ReadsBytesAndReportsTheSystemsText) {
  TestPrefix prefix;
  const test::fs::path c = prefix.AddDrive('c');
  const std::string content("a\0\xFF\r\nb", 6);
  test::WriteBytes(c / "Data.bin", content);
  std::vector<std::uint8_t> bytes{1, 2, 3};
  std::string error;
  ASSERT_TRUE(files::ReadWholeFile("C:\\data.BIN", bytes, error));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);

  EXPECT_FALSE(files::ReadWholeFile("C:\\missing.bin", bytes, error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  EXPECT_FALSE(files::ReadWholeFile(test::Utf8(c), bytes, error));
  EXPECT_EQ(error, std::strerror(EISDIR));
}

TEST(ThousandsSeparator, CommaWhereTheLocaleHasNone) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    test::ScopedEnv all("LC_ALL", name);
    EXPECT_EQ(locale::ThousandsSeparator(), ",") << name;
  }
}

}  // namespace
}  // namespace pelmora
