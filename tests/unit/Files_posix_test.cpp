// Windows paths onto the host's files through the Wine prefix, and whole-file reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/TestPrefix.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/posix/HostPath_posix.h"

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

// The exact name is tried first at every step, not only for the whole path: below "box" only
// other spellings of it hold an "x", so "C:\box\x" names nothing, whichever folder a listing of
// C: gives first.
TEST(HostPath, AnExactNameIsKeptAtEachStepWhateverTheListingOrder) {
  const char* others[] = {"BOX", "Box", "bOX", "BoX", "bOx", "boX", "BOx"};
  for (const bool exactFirst : {true, false}) {
    TestPrefix prefix;
    const test::fs::path c = prefix.AddDrive('c');
    if (exactFirst) test::fs::create_directories(c / "box");
    for (const char* other : others) {
      test::fs::create_directories(c / other);
      test::WriteBytes(c / other / "x", "other");
    }
    if (!exactFirst) test::fs::create_directories(c / "box");
    const std::string drive = test::Utf8(prefix.Path()) + "/dosdevices/c:";
    EXPECT_EQ(files::HostPath("C:\\box\\x"), drive + "/box/x") << exactFirst;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(files::ReadWholeFile("C:\\box\\x", bytes, error)) << exactFirst;
    EXPECT_TRUE(bytes.empty()) << exactFirst;
  }
}

// Windows' rules on a path's text, before any name is looked up (as GetFullPathNameW gives them
// under Wine).
TEST(HostPath, WindowsRulesOnTheText) {
  TestPrefix prefix;
  const std::string c = test::Utf8(prefix.Path()) + "/dosdevices/c:";
  const std::string unc = test::Utf8(prefix.Path()) + "/dosdevices/unc";
  struct Case {
    const char* path;
    std::string root;
    std::vector<std::string> names;
    bool trailingSeparator = false;
  } cases[] = {
      {.path = "C:\\t//a.mb", .root = c, .names = {"t", "a.mb"}},
      {.path = "C:\\t\\nosuch\\..\\a.mb", .root = c, .names = {"t", "a.mb"}},
      {.path = "C:\\nosuch\\..\\pelmora\\data\\",
       .root = c,
       .names = {"pelmora", "data"},
       .trailingSeparator = true},
      {.path = "C:\\t\\.\\a.mb\\.", .root = c, .names = {"t", "a.mb"}},
      {.path = "C:\\..\\..\\t", .root = c, .names = {"t"}},  // never above the root
      {.path = "C:\\t\\a.mb\\..", .root = c, .names = {"t"}},
      // The last name loses every trailing dot and blank; a name before a separator one dot.
      {.path = "C:\\t\\a.mb.", .root = c, .names = {"t", "a.mb"}},
      {.path = "C:\\t\\a.mb ", .root = c, .names = {"t", "a.mb"}},
      {.path = "C:\\t\\a.mb. .", .root = c, .names = {"t", "a.mb"}},
      {.path = "C:\\t\\a.mb.\\sub", .root = c, .names = {"t", "a.mb", "sub"}},
      {.path = "C:\\t\\a.mb..\\sub", .root = c, .names = {"t", "a.mb.", "sub"}},
      {.path = "C:\\t\\a.mb \\sub", .root = c, .names = {"t", "a.mb ", "sub"}},
      {.path = "C:\\t\\a.mb \\", .root = c, .names = {"t", "a.mb "}, .trailingSeparator = true},
      {.path = "C:\\t\\a.mb\\ ..", .root = c, .names = {"t", "a.mb"}, .trailingSeparator = true},
      {.path = "\\\\?\\C:\\t\\a.mb.\\..",
       .root = c,
       .names = {"t", "a.mb.", ".."}},  // taken literally
      {.path = "\\\\server\\share\\..\\..\\x", .root = unc, .names = {"server", "share", "x"}},
      {.path = "\\\\?\\UNC\\server\\share\\x", .root = unc, .names = {"server", "share", "x"}},
      // A host folder is used byte for byte; the lines joined to it follow Windows' rules.
      {.path = "/data/x./\xFF\xFE/nosuch\\..\\A.MB.",
       .root = "/data/x./\xFF\xFE/",
       .names = {"A.MB"}},
      {.path = "/data/x/a.mb ", .root = "/data/x/", .names = {"a.mb"}},
      {.path = "/data/x/..\\..\\y", .root = "/data/x/", .names = {"y"}},
      {.path = "rel\\..\\..\\y",
       .root = "",
       .names = {"..", "y"}},  // above the working folder: the system's
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    const files::SplitPath split = files::SplitWindowsPath(row.path);
    EXPECT_EQ(split.root, row.root);
    EXPECT_EQ(split.names, row.names);
    EXPECT_EQ(split.trailingSeparator, row.trailingSeparator);
  }
}

// Names below the root are found without regard to case for all of Unicode, whatever the root;
// the exact name costs no listing and wins over one that differs in case.
TEST(HostPath, NamesMatchWithoutCaseForAllOfUnicode) {
  TestPrefix prefix;
  const test::fs::path c = prefix.AddDrive('c');
  test::fs::create_directories(c / "pelmora/ärger/a.mb");
  test::fs::create_directories(c / "pelmora/ärger/ｍａｉｌ");
  test::fs::create_directories(c / "pelmora/ärger/αβγ");
  test::fs::create_directories(c / "pelmora/ärger/straße");
  test::fs::create_directories(c / "pelmora/ärger/\xFF\xFE");  // a name that is not text
  const std::string drive = test::Utf8(prefix.Path()) + "/dosdevices/c:";
  const std::string host = test::Utf8(c) + "/pelmora/ärger/";  // a data folder given as it is
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {"C:\\PELMORA\\ÄRGER\\", drive + "/pelmora/ärger/"},
      {"C:\\pelmora\\ÄRGER\\A.MB", drive + "/pelmora/ärger/a.mb"},
      {"C:\\pelmora\\ärger\\ＭＡＩＬ", drive + "/pelmora/ärger/ｍａｉｌ"},
      {"C:\\pelmora\\ärger\\ΑΒΓ\\", drive + "/pelmora/ärger/αβγ/"},
      {"C:\\pelmora\\ärger\\STRASSE", drive + "/pelmora/ärger/STRASSE"},  // no full folding
      {"C:\\pelmora\\ärger\\\xFF\xFE", drive + "/pelmora/ärger/\xFF\xFE"},
      {"C:\\pelmora\\ärger\\\xFF\xFD", drive + "/pelmora/ärger/\xFF\xFD"},
      {host + "A.MB", host + "a.mb"},
      {host + "ΑΒΓ\\", host + "αβγ/"},
      {host + "nosuch\\..\\a.mb.", host + "a.mb"},
      {host + "a.mb ", host + "a.mb"},
      {host + "a.mb \\", host + "a.mb /"},
  };
  for (const auto& row : cases) EXPECT_EQ(files::HostPath(row.path), row.expected) << row.path;
}

// The walk lists "path\*.*" as Windows does: a last name with a trailing blank is found by the
// folder check but not by the listing.
TEST(HostPath, TheFolderAListingOpens) {
  TestPrefix prefix;
  const test::fs::path c = prefix.AddDrive('c');
  test::fs::create_directories(c / "data/a.mb");
  const std::string drive = test::Utf8(prefix.Path()) + "/dosdevices/c:";
  struct Case {
    const char* path;
    std::string probed;
    std::string listed;
  } cases[] = {
      {.path = "C:\\DATA\\A.MB", .probed = drive + "/data/a.mb", .listed = drive + "/data/a.mb"},
      {.path = "C:\\data\\a.mb.", .probed = drive + "/data/a.mb", .listed = drive + "/data/a.mb"},
      {.path = "C:\\data\\a.mb ", .probed = drive + "/data/a.mb", .listed = drive + "/data/a.mb "},
      {.path = "C:\\data\\a.mb..", .probed = drive + "/data/a.mb", .listed = drive + "/data/a.mb."},
      {.path = "C:\\data\\", .probed = drive + "/data/", .listed = drive + "/data/"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(files::HostPath(row.path), row.probed);
    EXPECT_EQ(files::HostFolderPath(row.path), row.listed);
  }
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
