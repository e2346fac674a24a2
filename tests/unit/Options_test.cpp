// The one table of options, as each program takes it, and what the programs answer before they
// run.
#include "cmdline/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/Options.h"
#include "cmdline/Window.h"
#include "fixtures/TempDir.h"
#include "platform/Folders.h"
#include "platform/Prefix.h"

namespace pelmora::cmdline {
namespace {

// Every error is one line that names the program and the argument.
void ExpectOneLineError(const Answer& answer, const std::string& program, const std::string& what) {
  // Status 2 marks refused arguments, for the window and the census alike; a missing display is
  // answered with 1 instead. Standard output stays empty, so a script reading it gets nothing from
  // a refused call.
  EXPECT_EQ(answer.status, 2);
  EXPECT_EQ(answer.out, "");
  EXPECT_TRUE(answer.err.starts_with(program + ": ")) << answer.err;
  EXPECT_NE(answer.err.find(what), std::string::npos) << answer.err;
  // The first newline must be the last character, which proves both that the line is ended and
  // that there is just one. An empty text would pass this check alone, since find gives npos and
  // size() - 1 wraps to the same value; the check of the program's name above rules that out.
  EXPECT_EQ(answer.err.find('\n'), answer.err.size() - 1) << answer.err;
}

// The whole command line is judged before --help or --version answers: "--help -x" is refused for
// -x, though help came first. When both are accepted, help wins whatever the order, so "--version
// --help" gives the usage.
TEST(WindowArguments, HelpAndVersionAnswerOnStandardOutputAndAnythingElseIsRefused) {
  const DisplayEnvironment none{};  // no display: answering must not need one
  // The name is asked of the program, not written out, because its spelling differs by platform,
  // as the two usage lines below show.
  const std::string name(NameOf(Program::kWindow));
  // Linux reads a Wine prefix, and the window takes where to read from; Windows keeps to these.
  const std::string usage =
      prefix::Supported() ? "usage: pelmora [--prefix DIR] [--data-dir DIR] [--help] [--version]\n"
                          : "usage: Pelmora [--help] [--version]\n";
  // The status picks which text is compared: with 2 only err is, with 0 only out. Both are partial
  // matches, so a row need not repeat the whole message.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out = "";  // the start of standard output
    const char* err = "";  // a part of the error line
  } cases[] = {
      {.args = {"--version"}, .status = 0, .out = name + " 1.3.0\n"},
      {.args = {"--help"}, .status = 0, .out = usage},
      {.args = {"-h"}, .status = 0, .out = usage},
      {.args = {"--version", "--help"}, .status = 0, .out = usage},
      {.args = {"--bogus"}, .status = 2, .err = "unknown option --bogus"},
      {.args = {"--help", "-x"}, .status = 2, .err = "unknown option -x"},
      {.args = {"--version="}, .status = 2, .err = "--version takes no value"},
      {.args = {"mail"}, .status = 2, .err = "unexpected argument mail"},
      {.args = {"-"}, .status = 2, .err = "unexpected argument -"},
      // Short options bundled, as getopt_long reads them: -p is the first unknown one.
      {.args = {"-platform", "offscreen"}, .status = 2, .err = "unknown option -p"},
      // The census's own options are no window's.
      {.args = {"--json"}, .status = 2, .err = "unknown option --json"},
      {.args = {"-q"}, .status = 2, .err = "unknown option -q"},
      {.args = {"--prefixes"}, .status = 2, .err = "unknown option --prefixes"},
  };
  for (const Case& c : cases) {
    // Taking args[0] needs each row to hold at least one argument; an empty row would read past
    // the end of the vector.
    SCOPED_TRACE(c.args[0]);
    Arguments arguments;
    // An answer means the program prints it and ends; no answer means the window may start. With
    // no display in the environment, arguments that got through would still give an answer, but
    // with status 1, which the checks below reject.
    const std::optional<Answer> answer = BeforeWindow(c.args, none, arguments);
    ASSERT_TRUE(answer);
    if (c.status == 2) {
      ExpectOneLineError(*answer, name, c.err);
    } else {
      EXPECT_EQ(answer->status, 0);
      EXPECT_TRUE(answer->out.starts_with(c.out)) << answer->out;
      EXPECT_EQ(answer->err, "");
    }
  }
  // Version() is the bare number that --version prints after the program's name. A new version
  // number has to be changed here, in the table above and in the census's table.
  EXPECT_EQ(Version(), "1.3.0");
}

// Where the window reads from is parsed by the same table as the census's (Linux only).
TEST(WindowArguments, PrefixAndDataDirAsTheCensusTakesThem) {
  if (!prefix::Supported()) GTEST_SKIP() << "the Windows window takes no such option";
  const test::TempDir dir;
  // This one file serves two kinds of row: it makes the folder pass as a Wine prefix, which "/"
  // does not for want of it, and it is itself the path that exists but is not a folder.
  test::WriteBytes(dir.Path() / "user.reg", "WINE REGISTRY Version 2\n");
  // The rows keep p.c_str() as a bare pointer, so p must outlive the table and must not be changed
  // after it is built.
  const std::string p = test::Utf8(dir.Path());
  // A row with an error expects a refusal. In the others a null prefix or dataDir expects that
  // option to be left unset, so "--prefix=" with a folder also checks that no data folder appears.
  struct Case {
    std::vector<std::string> args;
    const char* error = nullptr;
    const char* prefix = nullptr;
    const char* dataDir = nullptr;
  } cases[] = {
      {.args = {"--prefix", p, "--data-dir=C:\\Data\\"},
       .prefix = p.c_str(),
       .dataDir = "C:\\Data\\"},
      {.args = {"--prefix=" + p}, .prefix = p.c_str()},
      {.args = {"--prefix=/nonexistent"}, .error = "--prefix /nonexistent: there is no folder"},
      {.args = {"--prefix", p + "/user.reg"}, .error = "user.reg is not a folder"},
      {.args = {"--prefix", "/"}, .error = "--prefix /: / holds no user.reg"},
      {.args = {"--prefix"}, .error = "--prefix needs a folder"},
      {.args = {"--data-dir="}, .error = "--data-dir needs a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Arguments arguments;
    // With std::nullopt no display is asked about, so the result depends on the arguments alone
    // and the test also passes on a machine without a display.
    const std::optional<Answer> answer = BeforeWindow(c.args, std::nullopt, arguments);
    if (c.error) {
      ASSERT_TRUE(answer);
      ExpectOneLineError(*answer, "pelmora", c.error);
      continue;
    }
    // The message is evaluated only when the assertion fails, which is when there is an answer to
    // dereference.
    ASSERT_FALSE(answer) << answer->err;
    // Wrapping the pointer makes this a comparison of text, and turns null into an unset option;
    // building a std::string from null would be undefined.
    EXPECT_EQ(arguments.prefix, c.prefix ? std::optional<std::string>(c.prefix) : std::nullopt);
    EXPECT_EQ(arguments.dataDir, c.dataDir ? std::optional<std::string>(c.dataDir) : std::nullopt);
  }
}

// A platform that needs no display is enough to start, even as one of several: "xcb;offscreen"
// starts with no display set, while "xcb;wayland" does not. A suffix or options after the name do
// not hide the platform: "wayland-egl" is refused like "wayland", and "vnc:size=800x600" starts.
TEST(WindowArguments, WithoutArgumentsTheWindowStartsWhereADisplayCanBeHad) {
  struct Case {
    std::string display = "";
    std::string waylandDisplay = "";
    // Unset and empty are separate cases, both refused when no display is set. The trace below
    // prints "(unset)" for the first so that a failure tells them apart.
    std::optional<std::string> platform = std::nullopt;
    bool starts;
  } cases[] = {
      {.display = ":0", .starts = true},
      {.waylandDisplay = "wayland-0", .starts = true},
      {.starts = false},
      {.platform = "", .starts = false},
      {.platform = "xcb", .starts = false},
      {.platform = "wayland", .starts = false},
      {.platform = "xcb;wayland", .starts = false},
      {.platform = "wayland-egl", .starts = false},
      {.platform = "offscreen", .starts = true},
      {.platform = "minimal", .starts = true},
      {.platform = "vnc:size=800x600", .starts = true},
      {.platform = "xcb;offscreen", .starts = true},  // the toolkit tries each in turn
      {.platform = "somethingnew", .starts = true},   // unknown to us: the toolkit decides
      {.display = ":1", .platform = "xcb", .starts = true},
  };
  for (const Case& c : cases) {
    const DisplayEnvironment e{
        .display = c.display, .waylandDisplay = c.waylandDisplay, .platform = c.platform};
    SCOPED_TRACE("DISPLAY=" + e.display + " WAYLAND_DISPLAY=" + e.waylandDisplay +
                 " QT_QPA_PLATFORM=" + e.platform.value_or("(unset)"));
    Arguments arguments;
    const std::optional<Answer> answer = BeforeWindow({}, e, arguments);
    EXPECT_EQ(!answer, c.starts);
    if (answer) {
      // Status 1 sets a missing display apart from refused arguments, which give 2.
      EXPECT_EQ(answer->status, 1);
      EXPECT_EQ(answer->out, "");
      EXPECT_TRUE(answer->err.starts_with(std::string(NameOf(Program::kWindow)) + ": no display"))
          << answer->err;
      EXPECT_EQ(answer->err.find('\n'), answer->err.size() - 1) << answer->err;
    }
  }
  // Windows: no display to ask about.
  Arguments arguments;
  // This is not the same as an environment with nothing set: that one is refused in the table
  // above, while std::nullopt skips the question.
  EXPECT_FALSE(BeforeWindow({}, std::nullopt, arguments));
}

// Here -h asks for human-readable sizes, while for the window it is help. A repeated option is
// accepted and the last value counts, so "--sort=size --sort=account" sorts by account. One
// operand is taken as the folder; a second is refused even after --version.
TEST(CensusArguments, OptionsHelpVersionAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;        // -1: runs
    const char* text;  // the start of standard output, or a part of the error line
    // The defaults from here on are what the parser must leave when an option is not given. Each
    // row that runs is compared on all of these fields, so "--json" also proves that sort, total
    // and the rest were not touched.
    census::Format format = census::Format::kTsv;
    const char* dataDir = nullptr;
    census::SortKey sort = census::SortKey::kListOrder;
    bool total = false, human = false, quiet = false, verbose = false;
  } cases[] = {
      {.args = {}, .status = -1, .text = ""},
      {.args = {"--json"}, .status = -1, .text = "", .format = census::Format::kJson},
      {.args = {"--json", "--json"}, .status = -1, .text = "", .format = census::Format::kJson},
      {.args = {"-c", "--human-readable", "-q"},
       .status = -1,
       .text = "",
       .total = true,
       .human = true,
       .quiet = true},
      {.args = {"-v"}, .status = -1, .text = "", .verbose = true},
      {.args = {"--sort=files"}, .status = -1, .text = "", .sort = census::SortKey::kFiles},
      {.args = {"--sort", "folder"}, .status = -1, .text = "", .sort = census::SortKey::kFolder},
      {.args = {"--sort=size", "--sort=account"},
       .status = -1,
       .text = "",
       .sort = census::SortKey::kAccount},
      {.args = {"--sort=name"}, .status = 2, .text = "--sort takes size, files, folders"},
      {.args = {"--sort"}, .status = 2, .text = "--sort needs a key"},
      {.args = {"--total=1"}, .status = 2, .text = "--total takes no value"},
      {.args = {"-x"}, .status = 2, .text = "unknown option -x"},
      {.args = {"--data-dir", "/d"}, .status = -1, .text = "", .dataDir = "/d"},
      {.args = {"--data-dir=C:\\Data\\", "--json"},
       .status = -1,
       .text = "",
       .format = census::Format::kJson,
       .dataDir = "C:\\Data\\"},
      {.args = {"--version"}, .status = 0, .text = "pelmora-census 1.3.0\n"},
      {.args = {"--json", "--help"},
       .status = 0,
       .text = "usage: pelmora-census [OPTION]... [DIR]\n"},
      {.args = {"-h"}, .status = -1, .text = "", .human = true},
      {.args = {"--help", "--version"}, .status = 0, .text = "usage: pelmora-census"},
      {.args = {"--jsn"}, .status = 2, .text = "unknown option --jsn"},
      {.args = {"--version", "a", "extra"}, .status = 2, .text = "unexpected argument extra"},
      {.args = {"--data-dir"}, .status = 2, .text = "--data-dir needs a folder"},
      {.args = {"--data-dir="}, .status = 2, .text = "--data-dir needs a folder"},
  };
  for (const Case& c : cases) {
    // The arguments are joined for the trace because the first row has none, so args[0] could not
    // be used here.
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    census::Options options;
    const std::optional<Answer> answer = census::ParseArguments(c.args, options);
    if (c.status == -1) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(options.report.format, c.format);
      EXPECT_EQ(options.report.sort, c.sort);
      EXPECT_EQ(options.report.total, c.total);
      EXPECT_EQ(options.report.human, c.human);
      EXPECT_EQ(options.quiet, c.quiet);
      EXPECT_EQ(options.verbose, c.verbose);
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

// du's conventions, as getopt_long reads them: bundled short options, abbreviations, operands
// anywhere, "--", -h for human-readable sizes; and the options that exclude each other.
TEST(CensusArguments, DuConventions) {
  // The expected path depends on the working folder, so it is worked out at run time. EXPECT is
  // used because ASSERT returns without a value and would not compile in a lambda that returns a
  // string.
  const auto absolute = [](const std::string& dir) {
    std::string path, error;
    EXPECT_TRUE(folders::AbsolutePath(dir, path, error)) << error;
    return path;
  };
  // Each row sets either error or check. With neither, calling the empty check would throw.
  struct Case {
    std::vector<std::string> args;
    const char* error = nullptr;  // a part of the error line; null: runs
    // A std::function is needed since some checks capture the lambda above by reference; a plain
    // function pointer could not hold those.
    std::function<bool(const census::Options&)> check = nullptr;
  };
  using O = const census::Options&;
  // A vector and not an array, because one more row is added below on some systems.
  std::vector<Case> cases = {
      {.args = {"-ch"}, .check = [](O o) { return o.report.total && o.report.human; }},
      {.args = {"-chq"}, .check = [](O o) { return o.report.total && o.report.human && o.quiet; }},
      {.args = {"-h"}, .check = [](O o) { return o.report.human && !o.report.total; }},
      {.args = {"--hum"}, .check = [](O o) { return o.report.human; }},
      {.args = {"--to", "--js"},
       .check = [](O o) { return o.report.total && o.report.format == census::Format::kJson; }},
      {.args = {"--so=size", "--rev"},
       .check = [](O o) { return o.report.sort == census::SortKey::kSize && o.report.reverse; }},
      {.args = {"-r"}, .check = [](O o) { return o.report.reverse; }},
      {.args = {"mail"}, .check = [&](O o) { return o.dataDir == absolute("mail"); }},
      {.args = {"/d", "--json"},
       .check = [](O o) { return o.dataDir == "/d" && o.report.format == census::Format::kJson; }},
      {.args = {"-c", "--", "-q"},
       .check = [&](O o) { return o.report.total && !o.quiet && o.dataDir == absolute("-q"); }},
      {.args = {"--", "--json"}, .check = [&](O o) { return o.dataDir == absolute("--json"); }},
      {.args = {"--json", "--csv"}, .error = "--json and --csv exclude each other"},
      {.args = {"--csv", "--js"}, .error = "--csv and --json exclude each other"},
      {.args = {"-q", "-v"}, .error = "--quiet and --verbose exclude each other"},
      {.args = {"-qv"}, .error = "--quiet and --verbose exclude each other"},
      {.args = {"--h"},
       .error = "option --h is ambiguous: it begins --human-readable, --html and --help"},
      {.args = {"-cx"}, .error = "unknown option -x"},
      {.args = {"a", "b"}, .error = "unexpected argument b"},
      {.args = {"--data-dir", "/a", "/b"}, .error = "given twice"},
      {.args = {""}, .error = "the data folder named is empty"},
      {.args = {"--total=1"}, .error = "--total takes no value"},
      {.args = {"--to=1"}, .error = "--total takes no value"},
      {.args = {"--so"}, .error = "--sort needs a key"},
      // What the user typed comes back escaped: no control byte reaches the terminal.
      {.args = {"--x\x1b]0;T\a"}, .error = "unknown option --x\\x1b]0;T\\x07"},
      {.args = {"--sort=\x1b[2J"}, .error = "not '\\x1b[2J'"},
      {.args = {"-\x1b"}, .error = "unknown option -\\x1b"},
      {.args = {"--sort=\xe2\x80\xae"}, .error = "not '\\xe2\\x80\\xae'"},
  };
  // The error names both prefix options, so the row is added only where Wine prefixes are
  // supported.
  if (prefix::Supported())
    cases.push_back({.args = {"--pre", "/p"}, .error = "begins --prefix and --prefixes"});
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += "[" + arg + "] ";
    SCOPED_TRACE(trace);
    census::Options options;
    const std::optional<Answer> answer = census::ParseArguments(c.args, options);
    if (c.error) {
      ASSERT_TRUE(answer);
      ExpectOneLineError(*answer, "pelmora-census", c.error);
      // The newline is the one control byte allowed below 0x20, so a raw escape, 0x1b, fails.
      // Where char is signed, bytes from 0x80 up are negative and pass through the last condition;
      // that such bytes come back escaped is checked by the expected text of the "\xe2\x80\xae"
      // row.
      for (const char ch : answer->err)
        EXPECT_TRUE(ch == '\n' || ch >= 0x20 || ch < 0) << answer->err;
      continue;
    }
    ASSERT_FALSE(answer) << answer->err;
    EXPECT_TRUE(c.check(options));
  }
  // --help still answers when the rest would be refused for excluding each other.
  census::Options options;
  // The same two options without --help are refused in the table above, so the clash must be
  // judged after help has been looked for.
  const std::optional<Answer> help = census::ParseArguments({"--json", "--csv", "--help"}, options);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->status, 0);
}

// Every option of the table is offered to the completions with its short form, value and choices
// as the parser takes them.
TEST(Described, TheTableAsTheParserTakesIt) {
  for (const Program program : {Program::kWindow, Program::kCensus}) {
    const std::string help = Help(program);
    for (const OptionInfo& info : Described(program)) {
      SCOPED_TRACE(info.name);
      EXPECT_NE(help.find(info.name), std::string::npos);
      // A zero letter means the option has no short form.
      if (info.letter) {
        EXPECT_NE(help.find(std::string("-") + info.letter + ", "), std::string::npos);
      }
      for (const std::string& choice : info.choices) {
        // Fresh options for each choice keep one parse from affecting the next.
        census::Options options;
        if (program == Program::kCensus) {
          // --sort=growth needs --compare; no other option minds it.
          EXPECT_FALSE(census::ParseArguments({info.name + "=" + choice, "--compare"}, options));
        }
      }
    }
  }
  // The loop above would pass for an option that listed no choices at all, so this makes sure the
  // sort keys were there to be tried. Adding or removing a key means changing the 6.
  bool sortHasKeys = false;
  for (const OptionInfo& info : Described(Program::kCensus))
    sortHasKeys = sortHasKeys || (info.name == "--sort" && info.choices.size() == 6);
  EXPECT_TRUE(sortHasKeys);
  EXPECT_TRUE(TakesFolderOperand(Program::kCensus));
  EXPECT_FALSE(TakesFolderOperand(Program::kWindow));
}

// A --data-dir relative to the working folder is made absolute once, as the command line is read;
// one with a drive or a root is kept byte for byte.
TEST(CensusArguments, ARelativeDataDirIsMadeAbsoluteAndNoOtherIsChanged) {
  // These go in as a separate argument, the absolute ones below after "=", so both ways of giving
  // the value are covered.
  for (const std::string dir : {"mail", "mail\\sub\\", "../mail/"}) {
    std::string absolute, error;
    ASSERT_TRUE(folders::AbsolutePath(dir, absolute, error)) << error;
    census::Options options;
    ASSERT_FALSE(census::ParseArguments({"--data-dir", dir}, options));
    EXPECT_EQ(options.dataDir, absolute);
    // The expected path comes from the same function the line above relies on; this check fails if
    // that function merely handed the text back.
    EXPECT_NE(options.dataDir, dir);
  }
  // None of these is tidied: "." and ".." parts and a trailing slash stay. "c:rel" has no root,
  // but its drive is enough to leave it alone.
  for (const std::string dir :
       {"/d/./x/../", "\\d\\..\\x", "C:\\a\\..\\b", "c:rel", "\\\\srv\\share"}) {
    census::Options options;
    ASSERT_FALSE(census::ParseArguments({"--data-dir=" + dir}, options));
    EXPECT_EQ(options.dataDir, dir);
  }
}

TEST(Print, WritesBothTextsAndReturnsTheStatus) {
  std::ostringstream out, err;
  // The "o" has no newline, which shows that Print adds none of its own.
  EXPECT_EQ(Print({2, "o", "e\n"}, out, err), 2);
  EXPECT_EQ(out.str(), "o");
  EXPECT_EQ(err.str(), "e\n");
}

}  // namespace
}  // namespace pelmora::cmdline
