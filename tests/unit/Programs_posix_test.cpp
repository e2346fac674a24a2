// The built programs answer --help and --version, refuse what they do not know, and the window
// program says in one line that it has no display, all without any display at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "fixtures/TempDir.h"
#include "fixtures/TestPrefix.h"

// Starts the built programs as child processes and compares their exit status and output with what
// each case expects. Run builds the child's environment, sends both output streams to files in a
// temporary folder, waits, and hands everything back as a Result. Check takes a table of cases
// through Run, while the census test calls Run directly on a made-up home that MakePrefix fills
// with Wine prefixes. The file times set there decide which prefix the census picks, so they
// belong to the expected results.
extern char** environ;

namespace pelmora::test {
namespace {

// The status stays -1 when the program could not be started or was ended by a signal; no case here
// expects that number.
struct Result {
  int status = -1;
  std::string out, err;
};

// Runs program with args in this process's environment without DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM, plus `extra` ("NAME=value"), which replaces what it names. A program still
// running after a minute (a window waiting on an error box) is killed: status -1.
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& extra = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    const bool replaced = std::any_of(
        extra.begin(), extra.end(), [&](const std::string& set) { return set.starts_with(name); });
    if (!replaced && name != "DISPLAY=" && name != "WAYLAND_DISPLAY=" && name != "QT_QPA_PLATFORM=")
      environment.emplace_back(entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
  };

  TempDir tmp;
  const std::string out = tmp / "out", err = tmp / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers(argv).data(),
                                  pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  Result result;
  if (spawned != 0) {
    result.err = std::strerror(spawned);
    return result;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadBytes(out).value_or("");
  result.err = ReadBytes(err).value_or("");
  return result;
}

// The tables fill these fields with designated initializers, which C++ accepts only in the order
// declared here.
struct Case {
  std::vector<std::string> args;
  std::vector<std::string> environment = {};
  int status;
  const char* out = "";  // the start of standard output
  const char* err = "";  // the start of standard error, which is one line when not empty
};

void Check(const std::string& program, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string trace = program;
    for (const std::string& s : c.environment) trace = s + " " + trace;
    for (const std::string& s : c.args) trace += " " + s;
    SCOPED_TRACE(trace);
    const Result result = Run(program, c.args, c.environment);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    if (*c.err) {
      // The first line break must be the last character: "a\n" passes, "a\nb\n" does not. Empty
      // output would pass too, since npos equals 0 - 1 in size_t, but the starts_with check above
      // has already failed it.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(Programs, TheWindowProgramAnswersWithoutADisplay) {
#ifndef PELMORA_WINDOW_PROGRAM
  GTEST_SKIP() << "built without the window program";
#else
  Check(PELMORA_WINDOW_PROGRAM,
        {
            {.args = {"--version"}, .status = 0, .out = "pelmora 1.3.0\n"},
            {.args = {"--help"},
             .status = 0,
             .out = "usage: pelmora [--prefix DIR] [--data-dir DIR] [--help] [--version]\n"},
            {.args = {"--bogus"}, .status = 2, .err = "pelmora: unknown option --bogus"},
            {.args = {"--prefix"}, .status = 2, .err = "pelmora: --prefix needs a folder"},
            {.args = {"--data-dir="}, .status = 2, .err = "pelmora: --data-dir needs a folder"},
            // A --prefix that is no Wine prefix is refused before the display is asked for.
            {.args = {"--prefix", "/nonexistent", "--data-dir=/d"},
             .status = 2,
             .err = "pelmora: --prefix /nonexistent: there is no folder /nonexistent"},
            {.args = {"--prefix", "/", "--data-dir=/d"},
             .status = 2,
             .err = "pelmora: --prefix /: / holds no user.reg"},
            {.args = {"--data-dir=/d"}, .status = 1, .err = "pelmora: no display"},
            {.args = {}, .status = 1, .err = "pelmora: no display"},
            {.args = {},
             .environment = {"QT_QPA_PLATFORM=xcb"},
             .status = 1,
             .err = "pelmora: no display"},
        });
#endif
}

TEST(Programs, TheCensusAnswersHelpAndVersion) {
  Check(PELMORA_CENSUS_PROGRAM,
        {
            {.args = {"--version"}, .status = 0, .out = "pelmora-census 1.3.0\n"},
            {.args = {"--help"}, .status = 0, .out = "usage: pelmora-census [OPTION]... [DIR]\n"},
            {.args = {"--bogus"}, .status = 2, .err = "pelmora-census: unknown option --bogus"},
            {.args = {"--prefix"}, .status = 2, .err = "pelmora-census: --prefix needs a folder"},
        });
}

// A prefix whose user.reg names dataDir as the mail client's DataDir (or holds no key), changed
// at `changed`; the data folder lists one mailbox, `box`.
void MakePrefix(const fs::path& prefix, const std::optional<fs::path>& data, std::time_t changed,
                const std::string& box = "Inbox") {
  fs::create_directories(prefix);
  std::string hive = "WINE REGISTRY Version 2\n\n[Software\\\\Wine] 1\n\n";
  if (data) {
    // The path is stored with a slash at its end, which is why the listings below expect "/old/"
    // and not "/old".
    hive += "[Software\\\\RimArts\\\\B2\\\\Settings] 1\n\"DataDir\"=\"" + Utf8(*data) + "/\"\n";
    fs::create_directories(*data / box);
    WriteBytes(*data / "Folder.lst", box + "\r\n");
    WriteBytes(*data / box / "1.eml", "abc");
  }
  WriteBytes(prefix / "user.reg", hive);
  // Set after the write, which would otherwise move the file's time to now. The second entry is
  // the modification time.
  const timespec times[2] = {{changed, 0}, {changed, 0}};
  utimensat(AT_FDCWD, (prefix / "user.reg").c_str(), times, 0);
}

// The census in a fake home: --prefixes names every prefix it looked at and the one it reads,
// and the census reads that one; --prefix, and WINEPREFIX, name one outright.
TEST(Programs, TheCensusFindsTheNewestPrefixListsItsChoiceAndTakesOneGiven) {
  TempDir home;
  const std::string h = Utf8(home.Path());
  MakePrefix(home.Path() / ".wine", std::nullopt, 1700000300);
  MakePrefix(home.Path() / ".local/share/bottles/bottles/old", home.Path() / "old", 1700000100,
             "OldBox");
  MakePrefix(home.Path() / ".cxoffice/new", home.Path() / "new", 1700000200, "NewBox");
  MakePrefix(home.Path() / "given", home.Path() / "given-data", 1, "GivenBox");
  const std::vector<std::string> env{"HOME=" + h, "WINEPREFIX="};
  const std::string census = PELMORA_CENSUS_PROGRAM;

  Result r = test::Run(census, {"--prefixes"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, h + "/.wine\tno key\t\t\n" +                                            //
                       h + "/.local/share/bottles/bottles/old\tkey\t" + h + "/old/\t\n" +  //
                       h + "/.cxoffice/new\tkey\t" + h + "/new/\tused\n");
  EXPECT_EQ(r.err, "");
  r = test::Run(census, {}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\tNewBox\t0\t1\t3\n"), std::string::npos) << r.out;

  for (const auto& [args, environment] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"--prefix", h + "/given"}, env},
           {{"--prefix=" + h + "/given"}, {"HOME=" + h, "WINEPREFIX=" + h + "/.wine"}},
           {{}, {"HOME=" + h, "WINEPREFIX=" + h + "/given"}},
       }) {
    SCOPED_TRACE(args.empty() ? environment[1] : args[0]);
    std::vector<std::string> listing = args;
    listing.push_back("--prefixes");
    r = test::Run(census, listing, environment);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, h + "/given\tkey\t" + h + "/given-data/\tused\n");
    r = test::Run(census, args, environment);
    EXPECT_NE(r.out.find("\tGivenBox\t"), std::string::npos) << r.out;
  }
  // --data-dir reads the folder given, whatever the prefix.
  r = test::Run(census, {"--data-dir", h + "/old"}, env);
  EXPECT_NE(r.out.find("\tOldBox\t"), std::string::npos) << r.out;

  // No prefix holds the key: exit 3 with one line saying so; a given one without the key too.
  r = test::Run(census, {"--prefixes", "--prefix", h + "/.wine"}, env);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, h + "/.wine\tno key\t\tused\n");
  EXPECT_TRUE(
      r.err.starts_with("pelmora-census: the Wine prefix " + h + "/.wine (--prefix) holds no"))
      << r.err;
  TempDir empty;
  r = test::Run(census, {"--prefixes"}, {"HOME=" + Utf8(empty.Path()), "WINEPREFIX="});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("pelmora-census: none of the 0 Wine prefixes")) << r.err;
}

// A home whose only Wine prefix is a Bottles one, of code page 932, with WINEPREFIX unset and a
// UTF-8 locale: its C: drive holds a data folder whose MailBox.ini names the account in CP932.
// Both programs read that prefix for a data folder given as the client names it (through the
// prefix's drive) and as a host path (the prefix's code page, not the locale's).
TEST(Programs, AGivenDataFolderIsReadThroughTheOnlyPrefixAndItsCodePage) {
  TempDir home;
  const std::string h = Utf8(home.Path());
  const fs::path prefix = home.Path() / ".local/share/bottles/bottles/Mail";
  const fs::path data = prefix / "drive_c/users/me/mail";
  fs::create_directories(data / "Inbox");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  WriteBytes(prefix / "user.reg",
             "WINE REGISTRY Version 2\n\n[Software\\\\RimArts\\\\B2\\\\Settings] 1\n"
             "\"DataDir\"=\"C:\\\\users\\\\me\\\\mail\\\\\"\n");
  WriteBytes(prefix / "system.reg", SystemHive("932"));
  WriteBytes(data / "Folder.lst", "Inbox\r\n");
  WriteBytes(data / "Inbox/MailBox.ini", "[Account]\r\nName=\x95\x5C\x83\x5C\r\n");  // 表ソ
  const std::vector<std::string> env{
      "HOME=" + h, "WINEPREFIX=",      "LC_ALL=",
      "LC_CTYPE=", "LANG=en_US.UTF-8", "XDG_CONFIG_HOME=" + h + "/.config"};
  const std::string row = "表ソ\tInbox\t0\t1\t";
  for (const std::string& dir : {std::string("C:\\users\\me\\mail\\"), Utf8(data)}) {
    SCOPED_TRACE(dir);
    const Result census = test::Run(PELMORA_CENSUS_PROGRAM, {"--data-dir", dir}, env);
    EXPECT_EQ(census.status, 0) << census.err;
    EXPECT_TRUE(census.out.starts_with(row)) << census.out;
#ifdef PELMORA_WINDOW_PROGRAM
    std::vector<std::string> window = env;
    window.insert(window.end(), {"QT_QPA_PLATFORM=offscreen", "PELMORA_EXIT_WHEN_SIZED=1"});
    const Result shown = test::Run(PELMORA_WINDOW_PROGRAM, {"--data-dir", dir}, window);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(shown.out.starts_with(row)) << shown.out;
#endif
  }
  // Named relative to the working folder: the status line names the absolute folder.
  const Result relative =
      test::Run(PELMORA_CENSUS_PROGRAM,
                {"-v", "--data-dir", Utf8(fs::relative(data, fs::current_path()))}, env);
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_TRUE(relative.out.starts_with(row)) << relative.out;
  EXPECT_EQ(relative.err, "pelmora-census: データフォルダ：" + Utf8(data) + "/\n");
}

}  // namespace
}  // namespace pelmora::test
