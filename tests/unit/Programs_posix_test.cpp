// The built programs answer --help and --version, refuse what they do not know, and the window
// program says in one line that it has no display, all without any display at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "fixtures/TempDir.h"

extern char** environ;

namespace pelmora::test {
namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs program with args in this process's environment without DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM, plus `extra` ("NAME=value").
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& extra = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
        !entry.starts_with("QT_QPA_PLATFORM="))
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
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadBytes(out).value_or("");
  result.err = ReadBytes(err).value_or("");
  return result;
}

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
            {.args = {"--help"}, .status = 0, .out = "usage: pelmora [--help] [--version]\n"},
            {.args = {"--bogus"}, .status = 2, .err = "pelmora: unknown option --bogus"},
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
            {.args = {"--help"},
             .status = 0,
             .out = "usage: pelmora-census [OPTION]...\n"},
            {.args = {"--bogus"}, .status = 2, .err = "pelmora-census: unknown option --bogus"},
        });
}

}  // namespace
}  // namespace pelmora::test
