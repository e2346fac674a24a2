// The settings object over its INI file, through the platform's real profile layer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/TempDir.h"
#include "platform/Errors.h"
#include "settings/IniFile.h"

namespace pelmora {
namespace {

using test::TempDir;

// Checks IniFile, and the functions that choose its path, mostly against real files. A test that
// touches files works in its own TempDir: it puts down exact bytes, reads or writes through an
// IniFile, then compares the whole file byte for byte, so key order, line ends and untouched
// sections all count. The path tests compare strings, and the Linux ones steer the choice through
// HOME and XDG_CONFIG_HOME.
const char* const kColumns[] = {"ColumnWidth0", "ColumnWidth1", "ColumnWidth2", "ColumnWidth3",
                                "ColumnWidth4"};

// What a close query does: five column widths, then the window's rectangle.
void WriteNine(IniFile& ini, const int (&widths)[5], int top, int left, int width, int height) {
  // The order of these writes is the order of sections and keys in a file that lacks them; the
  // byte comparisons below depend on it.
  for (int i = 0; i < 5; ++i) ini.WriteInteger("ListView1", kColumns[i], widths[i]);
  ini.WriteInteger("Window", "Top", top);
  ini.WriteInteger("Window", "Left", left);
  ini.WriteInteger("Window", "Width", width);
  ini.WriteInteger("Window", "Height", height);
}

TEST(Settings, WithoutAFileEveryReadGivesItsDefaultAndCreatesNothing) {
  TempDir dir;
  const std::string path = dir / "Pelmora.ini";
  {
    IniFile ini(path);
    EXPECT_EQ(ini.FileName(), path);
    EXPECT_EQ(ini.ReadInteger("ListView1", "ColumnWidth0", 200), 200);
    EXPECT_EQ(ini.ReadInteger("Window", "Left", -7), -7);
    EXPECT_EQ(ini.ReadString("Window", "Top", "dflt"), "dflt");
    // Asked with both defaults, since a fixed answer would satisfy only one of the two.
    EXPECT_FALSE(ini.ReadBool("Debug", "FDataDir", false));
    EXPECT_TRUE(ini.ReadBool("Debug", "FDataDir", true));
  }
  // Looked at after the inner block, so the IniFile's destruction must not leave a file behind
  // either.
  EXPECT_FALSE(test::fs::exists(dir.Path() / "Pelmora.ini"));
}

TEST(Settings, TheNineKeysAreWrittenAndOtherSectionsStayByteForByte) {
  TempDir dir;
  const std::string path = dir / "Pelmora.ini";
  const std::string debug = "[Debug]\r\nFDataDir=1\r\n";
  // The file starts with a section that WriteNine never touches; the new sections must land behind
  // it.
  test::WriteBytes(dir.Path() / "Pelmora.ini", debug);
  {
    IniFile ini(path);
    WriteNine(ini, {200, 110, 100, 100, 150}, 30, -1280, 640, 480);
  }
  const std::string first = debug +
                            "[ListView1]\r\nColumnWidth0=200\r\nColumnWidth1=110\r\n"
                            "ColumnWidth2=100\r\nColumnWidth3=100\r\nColumnWidth4=150\r\n"
                            "[Window]\r\nTop=30\r\nLeft=-1280\r\nWidth=640\r\nHeight=480\r\n";
  EXPECT_EQ(test::ReadBytes(dir.Path() / "Pelmora.ini"), first);
  // A second object, opened after the first is gone, so the values it reads come from the file.
  IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Window", "Left", 0), -1280);
  EXPECT_TRUE(ini.ReadBool("Debug", "FDataDir", false));
  // A later close replaces the values in place.
  WriteNine(ini, {1, 2, 3, 4, 5}, -6, 7, 8, 2147483647);
  // Values change length in both directions, "200" to "1" and "480" to "2147483647", the largest
  // 32-bit int, so a replacement must neither leave old digits behind nor run into the next line.
  EXPECT_EQ(test::ReadBytes(dir.Path() / "Pelmora.ini"),
            debug +
                "[ListView1]\r\nColumnWidth0=1\r\nColumnWidth1=2\r\nColumnWidth2=3\r\n"
                "ColumnWidth3=4\r\nColumnWidth4=5\r\n"
                "[Window]\r\nTop=-6\r\nLeft=7\r\nWidth=8\r\nHeight=2147483647\r\n");
}

// A value that is no integer gives the caller's default. Overlong text is cut before it is parsed,
// and hexadecimal is accepted in two spellings.
TEST(Settings, ValuesReadByTheIntegerSyntax) {
  TempDir dir;
  test::WriteBytes(dir.Path() / "Pelmora.ini",
                   "[ListView1]\r\nColumnWidth2=abc\r\nColumnWidth3=\r\nColumnWidth5=77\r\n"
                   "ColumnWidth4=" +
                       std::string(2045, '0') +
                       "42\r\n"
                       "ColumnWidth1=" +
                       std::string(2046, '0') +
                       "42\r\n"
                       "[Window]\r\nTop=0x40\r\nWidth=$200\r\nLeft=-1280\r\nHeight= 480 \r\n");
  IniFile ini(dir / "Pelmora.ini");
  EXPECT_EQ(ini.ReadInteger("ListView1", "ColumnWidth2", 100), 100);
  // An empty value counts as no number: the default 100 comes back, not 0.
  EXPECT_EQ(ini.ReadInteger("ListView1", "ColumnWidth3", 100), 100);
  EXPECT_EQ(ini.ReadInteger("ListView1", "ColumnWidth4", 150), 42);  // 2047 characters
  // 2046 zeros and "42" make 2048 characters; the cut drops the final "2", and what is left reads
  // as 4.
  EXPECT_EQ(ini.ReadInteger("ListView1", "ColumnWidth1", 110), 4);   // cut to 2047 first
  // Both prefixes mean hexadecimal: 0x40 is 4 * 16 = 64, and $200 below is 2 * 256 = 512.
  EXPECT_EQ(ini.ReadInteger("Window", "Top", 0), 64);
  EXPECT_EQ(ini.ReadInteger("Window", "Width", 0), 512);
  EXPECT_EQ(ini.ReadInteger("Window", "Left", 0), -1280);
  EXPECT_EQ(ini.ReadInteger("Window", "Height", 0), 480);  // the profile layer drops the blanks
}

// A bool is read as an integer, where any number but 0 is true. Words such as "true" and "yes" are
// no integers and give the default, which is why "true" is expected to be false here; "abc" with a
// default of true shows the same fallback from the other side.
TEST(Settings, ReadBool) {
  TempDir dir;
  struct Case {
    const char* value;  // nullptr: no such key
    bool def;
    bool expected;
  } cases[] = {
      {.value = "1", .def = false, .expected = true},
      {.value = "-1", .def = false, .expected = true},
      {.value = "$10", .def = false, .expected = true},
      {.value = "0", .def = false, .expected = false},
      {.value = "", .def = false, .expected = false},
      {.value = "true", .def = false, .expected = false},
      {.value = "yes", .def = false, .expected = false},
      {.value = nullptr, .def = false, .expected = false},
      {.value = nullptr, .def = true, .expected = true},
      {.value = "abc", .def = true, .expected = true},
      {.value = "0", .def = true, .expected = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    // A null value still writes the section, but with another key, so the key alone is missing; ""
    // writes the key with nothing behind it.
    const std::string content = c.value ? std::string("[Debug]\r\nFDataDir=") + c.value + "\r\n"
                                        : std::string("[Debug]\r\nOther=1\r\n");
    test::WriteBytes(dir.Path() / "Pelmora.ini", content);
    EXPECT_EQ(IniFile(dir / "Pelmora.ini").ReadBool("Debug", "FDataDir", c.def), c.expected);
  }
}

TEST(Settings, AReadOnlyFileFailsWithItsPathAndStaysUnchanged) {
  TempDir dir;
  const std::string path = dir / "Pelmora.ini";
  const std::string before = "[Window]\r\nTop=1\r\n";
  test::WriteBytes(dir.Path() / "Pelmora.ini", before);
  [[maybe_unused]] const bool enforced = test::MakeReadOnly(dir.Path() / "Pelmora.ini");
#ifdef _WIN32
  // Skipping leaves the test here: where the system ignores the read-only mark, the writes below
  // would succeed.
  if (!enforced) GTEST_SKIP() << "this system writes read-only files (Wine run as root)";
#endif
  IniFile ini(path);
  try {
    ini.WriteInteger("ListView1", "ColumnWidth0", 200);
    // Reached only when the write did not throw.
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
  }
  // The first write would have added a section, this one would replace an existing value; both
  // must fail.
  EXPECT_THROW(ini.WriteString("Window", "Top", "2"), EIniFileException);
  EXPECT_EQ(test::ReadBytes(dir.Path() / "Pelmora.ini"), before);
}

TEST(Settings, AFolderThatDoesNotExistFailsWithThePath) {
  TempDir dir;
  // The parent folder is missing, and a write must report that instead of making the folder.
  const std::string path = dir / "missing/Pelmora.ini";
  IniFile ini(path);
  try {
    ini.WriteInteger("Window", "Top", 1);
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
  }
}

// The extension starts at the last dot of the file name, so "Pelmora.v2.exe" keeps ".v2" and a dot
// in a folder name does not count. A backslash and a colon both end the folder part: "a.b:c" has
// no extension and gets ".ini" appended. On Windows "/" does not end it, so in "C:\x.d/Pelmora"
// everything from the dot on is replaced.
TEST(Settings, ThePathOfTheSettingsFile) {
  struct Case {
    const char* executable;
    const char* settings;
  } cases[] = {
      {"C:\\Tools\\Pelmora.exe", "C:\\Tools\\Pelmora.ini"},
      {"C:\\Tools\\Pelmora.v2.exe", "C:\\Tools\\Pelmora.v2.ini"},
      {"C:\\Tools.d\\Pelmora", "C:\\Tools.d\\Pelmora.ini"},
      {"C:\\Tools\\Pelmora.", "C:\\Tools\\Pelmora.ini"},
      {"C:Pelmora", "C:Pelmora.ini"},
      {"a.b:c", "a.b:c.ini"},
      {"Pelmora", "Pelmora.ini"},
      {"", ".ini"},
#ifdef _WIN32
      {"C:\\x.d/Pelmora", "C:\\x.ini"},  // "/" does not count here
#else
      {"/opt/x.d/pelmora", "/opt/x.d/pelmora.ini"},
      {"/opt/x/pelmora.bin", "/opt/x/pelmora.ini"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsBeside(c.executable), c.settings) << c.executable;
}

#ifdef _WIN32
TEST(Settings, WindowsKeepsItsSettingsBesideTheExecutable) {
  // With no user folder to turn to, the path is the one beside the executable.
  EXPECT_EQ(UserSettingsFolder(), "");
  EXPECT_EQ(SettingsPathFor("C:\\Program Files\\Pelmora\\Pelmora.exe"),
            "C:\\Program Files\\Pelmora\\Pelmora.ini");
}
#else
// A settings file beside the executable wins, but only under that program's own name, so each
// program can be portable without the other. Otherwise both share pelmora/pelmora.ini under
// XDG_CONFIG_HOME if that is an absolute path, else under HOME's .config.
TEST(Settings, LinuxUsesAFileBesideTheExecutableElseTheUsersConfigFolder) {
  TempDir dir;
  // The folder must exist for the files put beside the executables; the executables themselves are
  // never made, as only their paths matter.
  test::fs::create_directories(dir.Path() / "bin");
  test::ScopedEnv home("HOME", dir / "home");
  const std::string pelmora = dir / "bin/pelmora";
  const std::string census = dir / "bin/pelmora-census";
  struct Case {
    const char* what;
    std::optional<std::string> xdg;  // nullopt: unset
    const char* besideFile;          // made beside the executables first; nullptr: none
    std::string forPelmora;
    std::string forCensus;
  } cases[] = {
      {.what = "XDG_CONFIG_HOME",
       .xdg = dir / "xdg",
       .besideFile = nullptr,
       .forPelmora = dir / "xdg/pelmora/pelmora.ini",
       .forCensus = dir / "xdg/pelmora/pelmora.ini"},
      {.what = "unset: ~/.config",
       .xdg = std::nullopt,
       .besideFile = nullptr,
       .forPelmora = dir / "home/.config/pelmora/pelmora.ini",
       .forCensus = dir / "home/.config/pelmora/pelmora.ini"},
      {.what = "empty: ~/.config",
       .xdg = "",
       .besideFile = nullptr,
       .forPelmora = dir / "home/.config/pelmora/pelmora.ini",
       .forCensus = dir / "home/.config/pelmora/pelmora.ini"},
      {.what = "relative: ignored",
       .xdg = "config",
       .besideFile = nullptr,
       .forPelmora = dir / "home/.config/pelmora/pelmora.ini",
       .forCensus = dir / "home/.config/pelmora/pelmora.ini"},
      {.what = "portable: the window program's file beside it",
       .xdg = dir / "xdg",
       .besideFile = "pelmora.ini",
       .forPelmora = dir / "bin/pelmora.ini",
       .forCensus = dir / "xdg/pelmora/pelmora.ini"},
      {.what = "portable: the census's file beside it",
       .xdg = dir / "xdg",
       .besideFile = "pelmora-census.ini",
       .forPelmora = dir / "xdg/pelmora/pelmora.ini",
       .forCensus = dir / "bin/pelmora-census.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    // An empty file is enough: its presence decides, not its content.
    if (c.besideFile) test::WriteBytes(dir.Path() / "bin" / c.besideFile, "");
    EXPECT_EQ(SettingsPathFor(pelmora), c.forPelmora);
    EXPECT_EQ(SettingsPathFor(census), c.forCensus);
    // Left in place, pelmora.ini would also win in the next case, which expects the window program
    // to use the XDG folder.
    if (c.besideFile) test::fs::remove(dir.Path() / "bin" / c.besideFile);
  }
}

TEST(Settings, TheFirstSaveMakesThePrivateUserFolder) {
  TempDir dir;
  test::ScopedEnv xdg("XDG_CONFIG_HOME", dir / "config");
  const std::string path = SettingsPathFor(dir / "bin/pelmora");
  // Stops the test before anything is written to an unexpected place.
  ASSERT_EQ(path, dir / "config/pelmora/pelmora.ini");
  IniFile ini(path);
  // The read comes before the first write, so the check after it can tell which of them makes the
  // folder.
  EXPECT_EQ(ini.ReadInteger("Window", "Top", 7), 7);
  EXPECT_FALSE(test::fs::exists(dir.Path() / "config")) << "a read made the folder";
  ini.WriteInteger("Window", "Top", 8);
  EXPECT_EQ(test::ReadBytes(dir.Path() / "config/pelmora/pelmora.ini"), "[Window]\r\nTop=8\r\n");
  // The write had to make both levels. The comparison is exact, so any permission for group or
  // others fails it.
  for (const char* folder : {"config", "config/pelmora"}) {
    EXPECT_EQ(test::fs::status(dir.Path() / folder).permissions(), test::fs::perms::owner_all)
        << folder;
  }
  // Only that folder is made: another missing folder still fails the write.
  IniFile elsewhere(dir / "config/other/pelmora.ini");
  // "config" exists by now, so the missing "other" alone makes this write fail.
  EXPECT_THROW(elsewhere.WriteInteger("Window", "Top", 1), EIniFileException);
}
#endif

}  // namespace
}  // namespace pelmora
