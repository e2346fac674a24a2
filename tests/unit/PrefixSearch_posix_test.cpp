// The search for the mail client's Wine prefix in a fake home folder: which folders are found, in
// which order, which one is chosen, what its reads cost, and how the registry, the paths and the
// code page keep to the choice.
#include "platform/posix/PrefixSearch_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "fixtures/TestPrefix.h"
#include "platform/Files.h"
#include "platform/Prefix.h"
#include "platform/Registry.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/HostPath_posix.h"
#include "scan/DataDir.h"
#include "scan/ScanMailBoxes.h"

namespace pelmora {
namespace {

using test::fs::path;

constexpr std::time_t kBase = 1700000000;

// A user.reg as Wine writes it, with the mail client's key holding dataDir, or without the key.
std::string Hive(const std::optional<std::string>& dataDir, const std::string& more = {}) {
  std::string text =
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
      "#arch=win64\n\n[Software\\\\Wine\\\\Drives] 1700000000\n\"x\"=\"y\"\n\n";
  if (dataDir) {
    text +=
        "[Software\\\\RimArts\\\\B2\\\\Settings] 1700000000\n#time=1d9f0e0a5b3c2d1\n"
        "\"DataDir\"=\"" +
        *dataDir + "\"\n\n";
  }
  return text + more;
}

void SetChanged(const path& file, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// A fake home: HOME points at it and WINEPREFIX is unset while it lives.
class FakeHome {
 public:
  const path& Path() const { return dir_.Path(); }

  // A prefix at below (relative to the home) whose user.reg is hive, changed at kBase + age.
  path Prefix(const std::string& below, const std::string& hive, int age) const {
    const path prefix = Path() / below;
    test::fs::create_directories(prefix);
    test::WriteBytes(prefix / "user.reg", hive);
    SetChanged(prefix / "user.reg", kBase + age);
    return prefix;
  }

  std::vector<posix::PrefixCandidate> Find() const {
    return posix::FindPrefixes(test::Utf8(Path()), kDataDirKey, kDataDirValue);
  }

 private:
  test::TempDir dir_;
  test::ScopedEnv home_{"HOME", test::Utf8(dir_.Path())};
  test::ScopedEnv prefix_{"WINEPREFIX", std::nullopt};
  test::ScopedEnv data_{"XDG_DATA_HOME", std::nullopt};
  test::ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
};

// The paths found, relative to the home.
std::vector<std::string> Below(const FakeHome& home,
                               const std::vector<posix::PrefixCandidate>& found) {
  std::vector<std::string> paths;
  const std::string h = test::Utf8(home.Path()) + "/";
  for (const posix::PrefixCandidate& c : found)
    paths.push_back(c.path.starts_with(h) ? c.path.substr(h.size()) : c.path);
  return paths;
}

// Every kind of place, each folder found once and in the search's order; the newest prefix whose
// DataDir is not empty is chosen.
TEST(PrefixSearch, FindsEveryKindOfPlaceInOrderAndChoosesTheNewestHoldingDataDir) {
  FakeHome home;
  const std::string h = test::Utf8(home.Path());
  home.Prefix(".wine", Hive(std::nullopt), 90);
  home.Prefix(".local/share/bottles/bottles/Mail", Hive("C:\\\\Bottle\\\\"), 10);
  home.Prefix(".local/share/bottles/bottles/Games", Hive(std::nullopt), 5);
  test::fs::create_directories(home.Path() / ".local/share/bottles/bottles/Empty");  // no user.reg
  home.Prefix(".var/app/com.usebottles.bottles/data/bottles/bottles/Flat", Hive("D:\\\\F\\\\"), 20);
  // Lutris: one game's prefix lies in ~/Games (found there again, listed once), another's
  // elsewhere; a game without a prefix and a folder named like a game file are passed over.
  home.Prefix("Games/mail-client", Hive("M:\\\\Data\\\\"), 30);
  home.Prefix("elsewhere/lutris-two", Hive(std::nullopt), 1);
  test::fs::create_directories(home.Path() / ".config/lutris/games/folder.yml");
  test::WriteBytes(home.Path() / ".config/lutris/games/b-mail.yml",
                   "game:\n  exe: " + h + "/Games/mail-client/drive_c/b2.exe\n  prefix: " + h +
                       "/Games/mail-client\nsystem: {}\nwine:\n  prefix: /nowhere\n");
  test::WriteBytes(home.Path() / ".config/lutris/games/a-two.yml",
                   "game:\n  prefix: '~/elsewhere/lutris-two'\n");
  test::WriteBytes(home.Path() / ".local/share/lutris/games/none.yml", "game:\n  exe: x.exe\n");
  home.Prefix("Games/garbage", std::string(70000, 'G'), 99);
  home.Prefix(".PlayOnLinux/wineprefix/Old", Hive("C:\\\\Old\\\\"), 30);    // ties the Lutris one
  test::fs::create_directories(home.Path() / ".cxoffice/Bottle/user.reg");  // a folder
  test::fs::create_directories(home.Path() / ".cxoffice/Fifo");
  ASSERT_EQ(mkfifo((home.Path() / ".cxoffice/Fifo/user.reg").c_str(), 0600), 0);
  home.Prefix(".local/share/Steam/steamapps/compatdata/480/pfx", Hive(""), 200);  // empty DataDir
  test::fs::create_directories(home.Path() / ".steam");
  test::fs::create_directory_symlink("../.local/share/Steam", home.Path() / ".steam/steam");

  struct Expected {
    const char* below;
    bool holdsKey;
    const char* text;
  } expected[] = {
      {".wine", false, ""},
      {".local/share/bottles/bottles/Games", false, ""},
      {".local/share/bottles/bottles/Mail", true, "C:\\Bottle\\"},
      {".var/app/com.usebottles.bottles/data/bottles/bottles/Flat", true, "D:\\F\\"},
      {"elsewhere/lutris-two", false, ""},
      {"Games/mail-client", true, "M:\\Data\\"},
      {"Games/garbage", false, ""},
      {".PlayOnLinux/wineprefix/Old", true, "C:\\Old\\"},
      {".cxoffice/Bottle", false, ""},
      {".cxoffice/Fifo", false, ""},
      {".steam/steam/steamapps/compatdata/480/pfx", true, ""},  // reached first through the link
  };
  const std::vector<posix::PrefixCandidate> found = home.Find();
  ASSERT_EQ(found.size(), std::size(expected));
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(expected[i].below);
    EXPECT_EQ(found[i].path, h + "/" + expected[i].below);
    EXPECT_EQ(found[i].holdsKey, expected[i].holdsKey);
    EXPECT_EQ(found[i].text, expected[i].text);
  }
  // Newest with a DataDir: the Lutris game and PlayOnLinux tie at 30; the earlier wins.
  EXPECT_EQ(posix::ChoosePrefix(found), 5);
}

// The managers resolve their folders through XDG_DATA_HOME and XDG_CONFIG_HOME: a home whose
// Bottles, Lutris and Steam live there is searched there first, then in the defaults.
TEST(PrefixSearch, XdgDataAndConfigHomesAreSearchedBeforeTheDefaults) {
  FakeHome home;
  const std::string h = test::Utf8(home.Path());
  const test::ScopedEnv data("XDG_DATA_HOME", h + "/xdata");
  const test::ScopedEnv config("XDG_CONFIG_HOME", h + "/xconf");
  home.Prefix("xdata/bottles/bottles/Mail", Hive("C:\\\\B\\\\"), 5);
  home.Prefix(".local/share/bottles/bottles/Old", Hive(std::nullopt), 1);
  home.Prefix("xgame", Hive(std::nullopt), 1);
  test::fs::create_directories(home.Path() / "xconf/lutris/games");
  test::WriteBytes(home.Path() / "xconf/lutris/games/g.yml", "game:\n  prefix: ~/xgame\n");
  home.Prefix("xdata/Steam/steamapps/compatdata/1/pfx", Hive(std::nullopt), 1);
  EXPECT_EQ(
      Below(home, home.Find()),
      (std::vector<std::string>{"xdata/bottles/bottles/Mail", ".local/share/bottles/bottles/Old",
                                "xgame", "xdata/Steam/steamapps/compatdata/1/pfx"}));
  // What --prefixes and a census read: the one with DataDir, used.
  const prefix::Listing listing = prefix::Look(std::nullopt, kDataDirKey, kDataDirValue);
  ASSERT_EQ(listing.candidates.size(), 4u);
  EXPECT_TRUE(listing.candidates[0].used);
  // A relative XDG value is no value (the base-directory rules ignore it).
  const test::ScopedEnv relative("XDG_DATA_HOME", "xdata");
  EXPECT_EQ(Below(home, home.Find()),
            (std::vector<std::string>{".local/share/bottles/bottles/Old", "xgame"}));
}

// Steam's other libraries (libraryfolders.vdf, in its newer and older forms), Flatpak Steam,
// Flatpak Lutris and Bottles' custom_bottles_path (and its Flatpak twin).
TEST(PrefixSearch, SteamLibrariesFlatpaksAndBottlesCustomPath) {
  FakeHome home;
  const std::string h = test::Utf8(home.Path());
  home.Prefix(".local/share/Steam/steamapps/compatdata/10/pfx", Hive(std::nullopt), 1);
  test::WriteBytes(home.Path() / ".local/share/Steam/steamapps/libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-1\"\n"
                   "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                       h +
                       "/.local/share/Steam\"\n\t}\n"
                       "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                       h +
                       "/Library One\"\n"
                       "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n"
                       "\t\t}\n\t}\n}\n");
  home.Prefix("Library One/steamapps/compatdata/20/pfx", Hive("C:\\\\S\\\\"), 3);
  const std::string flatSteam = ".var/app/com.valvesoftware.Steam/.local/share/Steam";
  home.Prefix(flatSteam + "/steamapps/compatdata/30/pfx", Hive(std::nullopt), 1);
  test::WriteBytes(home.Path() / flatSteam / "steamapps/libraryfolders.vdf",
                   "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n"
                   "\t\"1\"\t\t\"" +
                       h + "/lib2\"\n}\n");
  home.Prefix("lib2/steamapps/compatdata/40/pfx", Hive(std::nullopt), 1);
  const std::string flatLutris = ".var/app/net.lutris.Lutris";
  home.Prefix("lutris-flat-data", Hive(std::nullopt), 1);
  home.Prefix("lutris-flat-config", Hive(std::nullopt), 1);
  test::fs::create_directories(home.Path() / flatLutris / "data/lutris/games");
  test::fs::create_directories(home.Path() / flatLutris / "config/lutris/games");
  test::WriteBytes(home.Path() / flatLutris / "data/lutris/games/d.yml",
                   "game:\n  prefix: " + h + "/lutris-flat-data\n");
  test::WriteBytes(home.Path() / flatLutris / "config/lutris/games/c.yml",
                   "game:\n  prefix: " + h + "/lutris-flat-config\n");
  home.Prefix("MyBottles/Work", Hive(std::nullopt), 1);
  home.Prefix("FlatBottles/Play", Hive(std::nullopt), 1);
  test::fs::create_directories(home.Path() / ".local/share/bottles");
  test::WriteBytes(home.Path() / ".local/share/bottles/data.yml",
                   "custom_bottles_path: " + h + "/MyBottles\nnotes: {}\n");
  test::fs::create_directories(home.Path() / ".var/app/com.usebottles.bottles/data/bottles");
  test::WriteBytes(home.Path() / ".var/app/com.usebottles.bottles/data/bottles/data.yml",
                   "custom_bottles_path: '~/FlatBottles'\n");
  EXPECT_EQ(Below(home, home.Find()),
            (std::vector<std::string>{
                "MyBottles/Work", "FlatBottles/Play", "lutris-flat-config", "lutris-flat-data",
                ".local/share/Steam/steamapps/compatdata/10/pfx",
                "Library One/steamapps/compatdata/20/pfx",
                flatSteam + "/steamapps/compatdata/30/pfx", "lib2/steamapps/compatdata/40/pfx"}));
}

// Lutris game files read as YAML: a comment is no part of the path, escapes are decoded, and only
// game:'s own prefix counts (not one under game: env:, nor wine:'s); a file over 64 KiB is not one.
TEST(PrefixSearch, LutrisGameFilesAreReadAsYaml) {
  const std::string home = "/home/u";
  struct Case {
    std::string yaml;
    std::string prefix;
  } cases[] = {
      {"game:\n  prefix: /p # comment\n", "/p"},
      {"game:\n  prefix: \"/m\\x65il\"\n", "/meil"},
      {"game:\n  prefix: '/it''s'\n", "/it's"},
      {"game:\n  prefix: ~/Games/x\n", "/home/u/Games/x"},
      {"game:\n  env:\n    prefix: /nested\n", ""},
      {"game:\n  exe: a.exe\nwine:\n  prefix: /wine\n", ""},
      {"game: {prefix: /flow}\n", "/flow"},
      {"game:\n  prefix: relative/path\n", ""},
      {"game:\n  prefix: [/a]\n", ""},
      {"prefix: /top\n", ""},
      {"game:\n\tprefix: /tab\n", ""},  // not YAML either
      {"", ""},
      {std::string(1000, '['), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml.substr(0, 60));
    EXPECT_EQ(posix::LutrisGamePrefix(c.yaml, home), c.prefix);
  }
  EXPECT_EQ(posix::BottlesCustomPath("custom_bottles_path: /b # mine\n", home), "/b");
  EXPECT_EQ(posix::BottlesCustomPath("custom_bottles_path: ''\n", home), "");

  FakeHome fake;
  fake.Prefix("big", Hive(std::nullopt), 1);
  test::fs::create_directories(fake.Path() / ".config/lutris/games");
  test::WriteBytes(
      fake.Path() / ".config/lutris/games/big.yml",
      "game:\n  prefix: " + test::Utf8(fake.Path()) + "/big\n# " + std::string(70000, 'x') + "\n");
  // A FIFO named like a game file is never waited on (the unit tests' watchdog ends a hang).
  ASSERT_EQ(mkfifo((fake.Path() / ".config/lutris/games/fifo.yml").c_str(), 0600), 0);
  EXPECT_TRUE(fake.Find().empty());
}

// A DataDir of expandable text is text: its prefix is chosen as one of plain text would be.
TEST(PrefixSearch, ADataDirOfExpandableTextIsChosen) {
  FakeHome home;
  home.Prefix(".wine", Hive("C:\\Plain\\"), 1);
  const std::string expandable =
      "WINE REGISTRY Version 2\n\n[Software\\\\RimArts\\\\B2\\\\Settings] 1700000000\n"
      "\"DataDir\"=str(2):\"%MAIL%\\\\Data\\\\\"\n";
  home.Prefix(".local/share/bottles/bottles/Exp", expandable, 50);
  const std::vector<posix::PrefixCandidate> found = home.Find();
  ASSERT_EQ(Below(home, found),
            (std::vector<std::string>{".wine", ".local/share/bottles/bottles/Exp"}));
  EXPECT_TRUE(found[1].holdsKey);
  EXPECT_EQ(found[1].text, "%MAIL%\\Data\\");
  EXPECT_EQ(posix::ChoosePrefix(found), 1);
}

TEST(PrefixSearch, SteamLibraryFoldersAreReadAsKeyValues) {
  struct Case {
    std::string vdf;
    std::vector<std::string> paths;
  } cases[] = {
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" } \"1\" { \"PATH\" \"/b c\" } }",
       {"/a", "/b c"}},
      {"\"libraryfolders\" { \"1\" \"/old\" \"contentstatsid\" \"5\" }", {"/old"}},
      {"// note\n\"libraryfolders\" { \"0\" { \"path\" \"/q\\\"x\\\\y\" [$LINUX] } }",
       {"/q\"x\\y"}},
      {"libraryfolders { 0 { path /bare } }", {"/bare"}},
      {"\"other\" { \"0\" { \"path\" \"/no\" } }", {}},
      {"\"libraryfolders\" { \"0\" { \"apps\" { \"path\" \"/deeper\" } } }", {}},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/cut", {"/cut"}},
      {"{ \"path\" \"/x\" }", {}},
      {"", {}},
      {std::string(100, '{'), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vdf);
    EXPECT_EQ(posix::SteamLibraryPaths(c.vdf), c.paths);
  }
  std::string many = "\"libraryfolders\" {";
  for (int i = 0; i < 1000; ++i) many += " \"" + std::to_string(i) + "\" { \"path\" \"/l\" }";
  EXPECT_EQ(posix::SteamLibraryPaths(many).size(), 256u);
  std::string deep = "\"libraryfolders\"";
  for (int i = 0; i < 10000; ++i) deep += " \"k\" {";
  EXPECT_TRUE(posix::SteamLibraryPaths(deep).empty());
}

TEST(PrefixSearch, ChoiceIsTheNewestNonEmptyDataDirAndTheEarlierOnATie) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, timespec>> candidates;  // text, changed
    int chosen;
  } cases[] = {
      {"none", {}, -1},
      {"no DataDir anywhere", {{"", {kBase + 9, 0}}, {"", {kBase, 0}}}, -1},
      {"the only one", {{"", {kBase + 9, 0}}, {"C:\\D\\", {kBase, 0}}}, 1},
      {"newer second", {{"C:\\A\\", {kBase, 0}}, {"C:\\B\\", {kBase + 1, 0}}}, 1},
      {"newer first", {{"C:\\A\\", {kBase + 1, 0}}, {"C:\\B\\", {kBase, 0}}}, 0},
      {"newer by a nanosecond", {{"C:\\A\\", {kBase, 1}}, {"C:\\B\\", {kBase, 2}}}, 1},
      {"tie", {{"", {kBase + 5, 0}}, {"C:\\A\\", {kBase, 7}}, {"C:\\B\\", {kBase, 7}}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<posix::PrefixCandidate> candidates;
    for (const auto& [text, changed] : c.candidates)
      candidates.push_back({"/p", *text != '\0', text, changed});
    EXPECT_EQ(posix::ChoosePrefix(candidates), c.chosen) << c.name;
  }
}

// Bytes this process has read through read() so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

void HungOnAFifo(int) {
  const char text[] = "PrefixSearch.HivesCostOneSmallReadAtMost: a FIFO's writer was waited for\n";
  [[maybe_unused]] const ssize_t n = write(2, text, sizeof text - 1);
  _exit(1);
}

// A hive of 50 MB with the key near its top, 50 MB of garbage, a folder and a FIFO named user.reg:
// the search reads the hive once (a key may come again further down, and its last value counts),
// no more than a small chunk of the rest, and never waits for a writer.
TEST(PrefixSearch, HivesAreReadOnlyAsFarAsTheKeyAndWhatIsNoHiveCostsOneReadAtMost) {
  FakeHome home;
  constexpr off_t kBig = 50 << 20;
  const path big = home.Prefix(".local/share/bottles/bottles/big", Hive("C:\\\\Big\\\\"), 1);
  {
    std::ofstream more(big / "user.reg", std::ios::app);
    for (int i = 0; more.tellp() < (1 << 20); ++i)
      more << "[Software\\\\Zz\\\\Key" << i << "] 1700000000\n\"v\"=dword:00000001\n\n";
  }
  ASSERT_EQ(truncate((big / "user.reg").c_str(), kBig), 0);
  const path garbage = home.Prefix("Games/garbage", "", 1);
  ASSERT_EQ(truncate((garbage / "user.reg").c_str(), kBig), 0);
  test::fs::create_directories(home.Path() / ".cxoffice/folder/user.reg");
  test::fs::create_directories(home.Path() / ".cxoffice/fifo");
  ASSERT_EQ(mkfifo((home.Path() / ".cxoffice/fifo/user.reg").c_str(), 0600), 0);

  std::signal(SIGALRM, HungOnAFifo);
  alarm(30);
  const long long before = BytesRead();
  const std::vector<posix::PrefixCandidate> found = home.Find();
  const long long read = BytesRead() - before;
  alarm(0);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].text, "C:\\Big\\");
  EXPECT_LT(read, kBig + (4 << 20)) << "bytes read";
}

prefix::Prefix Chosen(const std::optional<std::string>& given = std::nullopt) {
  return prefix::Choose(given, kDataDirKey, kDataDirValue);
}

// The prefix is chosen once, at start: the registry, the paths and the code page keep to that one
// while the program runs, even when the client runs in another prefix meanwhile. --prefix, then
// WINEPREFIX, are used alone; ~/.wine when no prefix holds the key.
TEST(PrefixSearch, TheRegistryThePathsAndTheCodePageKeepToThePrefixChosen) {
  FakeHome home;
  const path old = home.Prefix(".wine", Hive("C:\\\\Old\\\\"), 1);
  const path used = home.Prefix(".cxoffice/Mail", Hive("C:\\\\New\\\\"), 2);
  const path given = home.Prefix("given", Hive("C:\\\\Given\\\\"), 0);
  test::WriteBytes(used / "system.reg", test::SystemHive("932"));
  test::WriteBytes(old / "system.reg", test::SystemHive("1252"));

  {
    const test::UsedPrefix chosen(Chosen());
    EXPECT_EQ(prefix::InUse().path, test::Utf8(used));
    EXPECT_EQ(ReadDataDir(SystemRegistry()), "C:\\New\\");
    EXPECT_EQ(files::HostPath("C:\\x"), test::Utf8(used / "dosdevices/c:/x"));
    EXPECT_EQ(posix::AnsiCodePage(), "CP932");
    SetChanged(old / "user.reg", kBase + 3);  // the client ran in the other prefix since
    EXPECT_EQ(ReadDataDir(SystemRegistry()), "C:\\New\\");
    EXPECT_EQ(files::HostPath("C:\\x"), test::Utf8(used / "dosdevices/c:/x"));
    EXPECT_EQ(posix::AnsiCodePage(), "CP932");
  }
  const prefix::Prefix later = Chosen();  // a program started now
  EXPECT_EQ(later.path, test::Utf8(old));
  EXPECT_EQ(later.drives, test::Utf8(old) + "/dosdevices/");
  EXPECT_EQ(later.codePage, "CP1252");
  {
    test::ScopedEnv env("WINEPREFIX", test::Utf8(used));
    EXPECT_EQ(Chosen().path, test::Utf8(used));
    EXPECT_EQ(Chosen(test::Utf8(given)).path, test::Utf8(given));
  }
  {
    // A folder named with a trailing "/" is the same prefix, its drives spelt the one way.
    test::ScopedEnv env("WINEPREFIX", test::Utf8(used) + "/");
    EXPECT_EQ(Chosen().path, test::Utf8(used));
    EXPECT_EQ(Chosen().drives, test::Utf8(used) + "/dosdevices/");
    EXPECT_EQ(Chosen(test::Utf8(given) + "//").drives, test::Utf8(given) + "/dosdevices/");
  }
  FakeHome other;  // holds no key
  EXPECT_EQ(Chosen().path, test::Utf8(other.Path() / ".wine"));
}

// The file browser is handed the folder a drive link leads to, not the link.
TEST(PrefixSearch, OpenFolderPathsHaveTheDriveLinkResolved) {
  FakeHome home;
  const path prefix = home.Prefix(".wine", Hive("M:\\\\Data\\\\"), 1);
  const path mail = home.Path() / "メール";
  test::fs::create_directories(mail / "Data/Inbox");
  test::fs::create_directories(prefix / "dosdevices");
  test::fs::create_directory_symlink("../../メール", prefix / "dosdevices/m:");
  test::fs::create_directory_symlink("/", prefix / "dosdevices/z:");
  test::fs::create_directory_symlink("../nowhere", prefix / "dosdevices/n:");
  const test::UsedPrefix chosen(Chosen());
  ASSERT_EQ(ReadDataDir(SystemRegistry()), "M:\\Data\\");
  const std::string real = test::Utf8(test::fs::canonical(mail));
  const std::string drives = test::Utf8(prefix / "dosdevices");
  const std::string realDrives = test::Utf8(test::fs::canonical(prefix / "dosdevices"));
  struct Case {
    std::string path;
    std::string host;
  } cases[] = {
      {"M:\\Data\\Inbox", real + "/Data/Inbox"},
      {"m:\\data\\INBOX\\", real + "/Data/Inbox/"},  // looked up without regard to case
      {"M:\\Data\\Missing", real + "/Data/Missing"},
      {"Z:\\tmp", "/tmp"},
      {"N:\\x", test::Utf8(prefix / "dosdevices/n:/x")},  // a link that leads nowhere stays
      {"/host/folder\\x", "/host/folder/x"},
      // Host paths whose folder lies in the prefix's dosdevices folder: that folder resolved, the
      // names below it kept behind a "/".
      {drives + "/m:/Data\\Inbox", real + "/Data/Inbox"},
      {drives + "/m:/", real + "/"},
      {drives + "/m:\\Data\\Inbox", realDrives + "/m:/Data/Inbox"},
      {drives + "/m:+M\\..:\\", realDrives + "/m:+M/..:/"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::ResolvedHostPath(c.path), c.host) << c.path;
}

}  // namespace
}  // namespace pelmora
