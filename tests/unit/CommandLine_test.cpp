/*
 * Tests the answers the window program and the census give to their arguments before doing any
 * work. BeforeWindow and ParseArguments both return an optional Answer: empty means the program
 * goes on, otherwise its status and two texts are all there is to print. Each test runs a table of
 * cases through one of these functions, and the refusals of both share a single check of their
 * form. The last test covers Print, which turns such an Answer into output and an exit status.
 */
#include "ui/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Census.h"

namespace pelmora::cmdline {
namespace {

// Every error is one line that names the program and the argument.
void ExpectOneLineError(const Answer& answer, const std::string& program, const std::string& what) {
  EXPECT_EQ(answer.status, 2);
  EXPECT_EQ(answer.out, "");
  EXPECT_TRUE(answer.err.starts_with(program + ": ")) << answer.err;
  EXPECT_NE(answer.err.find(what), std::string::npos) << answer.err;
  // The first newline must also be the last character, so the text is one finished line. An empty
  // text would pass here, as npos equals size() - 1 when the size is 0; the prefix check above is
  // what rejects it.
  EXPECT_EQ(answer.err.find('\n'), answer.err.size() - 1) << answer.err;
}

// A refusal outranks help, and help outranks the version: "--help -x" ends with status 2, while
// "--version --help" prints the usage.
TEST(WindowArguments, HelpAndVersionAnswerOnStandardOutputAndAnythingElseIsRefused) {
  const DisplayEnvironment none{};  // no display: answering must not need one
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // a part of the error line
  } cases[] = {
      {{"--version"}, 0, "pelmora 1.3.0\n", ""},
      {{"--help"}, 0, "usage: pelmora [--help] [--version]\n", ""},
      {{"-h"}, 0, "usage: pelmora", ""},
      {{"--version", "--help"}, 0, "usage: pelmora", ""},
      {{"--bogus"}, 2, "", "unknown option --bogus"},
      {{"--help", "-x"}, 2, "", "unknown option -x"},
      {{"--version="}, 2, "", "unknown option --version="},
      {{"mail"}, 2, "", "unexpected argument mail"},
      {{"-"}, 2, "", "unexpected argument -"},
      {{"-platform", "offscreen"}, 2, "", "unknown option -platform"},
  };
  for (const Case& c : cases) {
    // Reads the first argument, so every case in this table needs at least one.
    SCOPED_TRACE(c.args[0]);
    const std::optional<Answer> answer = BeforeWindow("pelmora", c.args, none);
    // Ends the whole test when there is no answer, since the lines below dereference it.
    ASSERT_TRUE(answer);
    if (c.status == 2) {
      ExpectOneLineError(*answer, "pelmora", c.err);
    } else {
      EXPECT_EQ(answer->status, 0);
      EXPECT_TRUE(answer->out.starts_with(c.out)) << answer->out;
      EXPECT_EQ(answer->err, "");
    }
  }
  // The expected texts in the table above and in the census table repeat this number, so a new
  // version changes all of them.
  EXPECT_EQ(Version(), "1.3.0");
}

TEST(WindowArguments, WithoutArgumentsTheWindowStartsWhereADisplayCanBeHad) {
  struct Case {
    DisplayEnvironment environment;
    bool starts;
  } cases[] = {
      {{":0", "", std::nullopt}, true},
      {{"", "wayland-0", std::nullopt}, true},
      {{"", "", std::nullopt}, false},
      {{"", "", ""}, false},
      {{"", "", "xcb"}, false},
      {{"", "", "wayland"}, false},
      {{"", "", "xcb;wayland"}, false},
      {{"", "", "wayland-egl"}, false},
      {{"", "", "offscreen"}, true},
      {{"", "", "minimal"}, true},
      {{"", "", "vnc:size=800x600"}, true},
      {{"", "", "xcb;offscreen"}, true},  // the toolkit tries each in turn
      {{"", "", "somethingnew"}, true},   // unknown to us: the toolkit decides
      {{":1", "", "xcb"}, true},
  };
  for (const Case& c : cases) {
    const DisplayEnvironment& e = c.environment;
    // Shows an unset platform as "(unset)", which keeps that case apart from the one where it is
    // set but empty.
    SCOPED_TRACE("DISPLAY=" + e.display + " WAYLAND_DISPLAY=" + e.waylandDisplay +
                 " QT_QPA_PLATFORM=" + e.platform.value_or("(unset)"));
    const std::optional<Answer> answer = BeforeWindow("pelmora", {}, e);
    // No answer means the window may start. With no display, "xcb" gets an answer but
    // "xcb;offscreen" does not, as one usable entry is enough.
    EXPECT_EQ(!answer, c.starts);
    if (answer) {
      EXPECT_EQ(answer->status, 1);
      EXPECT_EQ(answer->out, "");
      EXPECT_TRUE(answer->err.starts_with("pelmora: no display")) << answer->err;
      EXPECT_EQ(answer->err.find('\n'), answer->err.size() - 1) << answer->err;
    }
  }
  // Windows: no display to ask about.
  EXPECT_FALSE(BeforeWindow("Pelmora", {}, std::nullopt));
}

TEST(CensusArguments, OptionsHelpVersionAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;        // -1: runs
    const char* text;  // the start of standard output, or a part of the error line
    bool json = false;
    // Null where the case expects no folder to be set.
    const char* dataDir = nullptr;
  } cases[] = {
      {{}, -1, ""},
      {{"--json"}, -1, "", true},
      {{"--data-dir", "/d"}, -1, "", false, "/d"},
      {{"--data-dir=C:\\Data\\", "--json"}, -1, "", true, "C:\\Data\\"},
      {{"--version"}, 0, "pelmora-census 1.3.0\n"},
      {{"--json", "--help"}, 0, "usage: pelmora-census [--json] [--data-dir DIR]\n"},
      {{"-h"}, 0, "usage: pelmora-census"},
      {{"--help", "--version"}, 0, "usage: pelmora-census"},
      {{"--jsn"}, 2, "unknown option --jsn"},
      {{"--version", "extra"}, 2, "unexpected argument extra"},
      {{"--data-dir"}, 2, "--data-dir needs a folder"},
      {{"--data-dir="}, 2, "--data-dir needs a folder"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    // Fresh for each case, so an option set by one cannot carry over into the next.
    census::Options options;
    const std::optional<Answer> answer = census::ParseArguments(c.args, options);
    if (c.status == -1) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(options.json, c.json);
      // Compares optionals, so a folder that was never given differs from an empty one. The given
      // text is expected unchanged, trailing backslash included.
      EXPECT_EQ(options.dataDir, c.dataDir ? std::optional<std::string>(c.dataDir) : std::nullopt);
    } else if (c.status == 2) {
      ASSERT_TRUE(answer);
      ExpectOneLineError(*answer, "pelmora-census", c.text);
    } else {
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 0);
      EXPECT_TRUE(answer->out.starts_with(c.text)) << answer->out;
      EXPECT_EQ(answer->err, "");
    }
  }
}

TEST(Print, WritesBothTextsAndReturnsTheStatus) {
  std::ostringstream out, err;
  // The first text has no newline and must come out without one: Print adds nothing of its own.
  EXPECT_EQ(Print({2, "o", "e\n"}, out, err), 2);
  EXPECT_EQ(out.str(), "o");
  EXPECT_EQ(err.str(), "e\n");
}

}  // namespace
}  // namespace pelmora::cmdline
