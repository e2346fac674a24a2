// System calls made to fail one at a time (the shim of FaultShim_posix.c, preloaded), and
// allocations (the seam of alloc/, linked into copies of the programs): for every call of a
// settings save, a census and a size walk, the program ends by itself with its own texts, and the
// settings file is at every moment either wholly old or wholly new.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <set>

#include "fixtures/ChildRun_posix.h"
#include "platform/Threads.h"

namespace pelmora::test {
namespace {

const char kCannotWrite[] = " に書き込めません";

struct Fault {
  std::string call;
  int error = EIO;
  bool shortWrite = false;  // the failing write writes half first, later writes fail
};

void PrintTo(const Fault& f, std::ostream* out) {
  *out << f.call << " fails with " << f.error << (f.shortWrite ? " after a short write" : "");
}

std::string Describe(const Fault& f, long n) {
  return f.call + " #" + std::to_string(n) + " fails with " + std::to_string(f.error) +
         (f.shortWrite ? " after a short write" : "");
}

ChildOptions UnderShim(const Fault& f, long n, const fs::path& countFile) {
  // Writable for a program run as nobody, too.
  WriteBytes(countFile, "");
  fs::permissions(countFile, fs::perms::all);
  ChildOptions options;
  options.env = {"LD_PRELOAD=" + Utf8(BuiltProgram("tests/libpelmora_fault_shim.so")),
                 "ASAN_OPTIONS=verify_asan_link_order=0:quarantine_size_mb=0",
                 "PELMORA_FAULT_CALL=" + f.call,
                 "PELMORA_FAULT_N=" + std::to_string(n),
                 "PELMORA_FAULT_ERRNO=" + std::to_string(f.error),
                 "PELMORA_FAULT_SHORT=" + std::string(f.shortWrite ? "1" : "0"),
                 "PELMORA_FAULT_COUNT=" + Utf8(countFile)};
  options.watchdogSeconds = 60;
  return options;
}

long CountOf(const fs::path& countFile) {
  const auto text = ReadBytes(countFile);
  return text ? std::atol(text->c_str()) : -1;
}

std::string Names(const fs::path& folder) {
  std::string names;
  for (const auto& e : fs::directory_iterator(folder)) names += Utf8(e.path().filename()) + " ";
  return names;
}

// The settings file before the save: entries of others, some of ours, and enough bytes that the
// new text spans more than one block of the disk.
std::string OldSettings() {
  std::string text =
      "[Foreign]\r\nKeep=this value\r\n\r\n[Window]\r\nTop=1\r\nLeft=2\r\n[Notes]\r\n";
  for (int i = 0; text.size() < 4090; ++i) text += "Note" + std::to_string(i) + "=abcdefghij\r\n";
  return text;
}

// A folder with the settings file; as nobody when `inPlace`, in a folder that takes no new file,
// so the save has to write the file where it stands.
struct SaveFixture {
  TempDir tmp;
  fs::path folder = tmp.Path() / "app";
  fs::path file = folder / "settings.ini";
  std::vector<std::string> states;  // states[i]: the file after the first i writes
  bool inPlace;

  explicit SaveFixture(bool place) : inPlace(place) {
    fs::create_directories(folder);
    const fs::path driver = BuiltProgram("tests/pelmora_fault_driver");
    for (int i = 0; i <= 9; ++i) {
      Reset();
      const ChildResult r = RunChild(driver, {"save", Utf8(file), std::to_string(i)}, tmp, {});
      EXPECT_EQ(r.status, 0) << r.err;
      states.push_back(ReadBytes(file).value_or("(missing)"));
    }
    Reset();
  }
  void Reset() {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    WriteBytes(file, OldSettings());
    fs::permissions(file, fs::perms::all);
    fs::permissions(folder, inPlace ? fs::perms(0555) : fs::perms(0777));
  }
};

class SettingsSave : public testing::TestWithParam<std::tuple<Fault, bool>> {};

TEST_P(SettingsSave, FailsWithItsTextAndLeavesAWholeFile) {
  const auto& [fault, inPlace] = GetParam();
  SaveFixture f(inPlace);
  if (inPlace && geteuid() != 0) GTEST_SKIP() << "needs root to run the save as nobody";
  const fs::path driver = BuiltProgram("tests/pelmora_fault_driver");
  const fs::path countFile = f.tmp.Path() / "count";
  const std::vector<std::string> args = {"save", Utf8(f.file), "9"};

  ChildOptions counting = UnderShim(fault, 0, countFile);
  counting.asNobody = inPlace;
  const ChildResult clean = RunChild(driver, args, f.tmp, counting);
  if (inPlace && clean.status != 0) {
    // A layer may refuse to write in place at all; then it must say so and keep the file.
    ASSERT_EQ(clean.err, Utf8(f.file) + kCannotWrite + "\n");
    ASSERT_EQ(ReadBytes(f.file), f.states[0]);
  } else {
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(ReadBytes(f.file), f.states[9]);
  }
  const long calls = CountOf(countFile);
  ASSERT_GE(calls, 0);
  if (calls == 0) GTEST_SKIP() << "a save makes no " << fault.call << " call";

  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(Describe(fault, n));
    f.Reset();
    ChildOptions options = UnderShim(fault, n, countFile);
    options.asNobody = inPlace;
    const ChildResult r = RunChild(driver, args, f.tmp, options);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    const std::string now = ReadBytes(f.file).value_or("(missing)");
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(now, f.states[9]);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, Utf8(f.file) + kCannotWrite + "\n");
      bool whole = false;
      for (const std::string& state : f.states) whole = whole || now == state;
      EXPECT_TRUE(whole) << "the settings file is neither old nor new (" << now.size()
                         << " bytes):\n"
                         << now.substr(now.size() > 200 ? now.size() - 200 : 0);
    }
    EXPECT_EQ(Names(f.folder), "settings.ini ") << "left behind";
  }
}

const Fault kSaveFaults[] = {
    {"open"},  {"openat"},        {"read"},   {"write"}, {"write", ENOSPC}, {"write", ENOSPC, true},
    {"fsync"}, {"fsync", ENOSPC}, {"rename"}, {"stat"},  {"statx"},
};

INSTANTIATE_TEST_SUITE_P(Faults, SettingsSave,
                         testing::Combine(testing::ValuesIn(kSaveFaults), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Fault, bool>>& param) {
                           const Fault& f = std::get<0>(param.param);
                           return f.call + "_" + std::to_string(f.error) +
                                  (f.shortWrite ? "_short" : "") +
                                  (std::get<1>(param.param) ? "_inPlace" : "_renamed");
                         });

// The settings file replaced by another program after the save read it: the file is afterwards
// one whole text (the other program's, or a save's), never a mixture or a truncation.
TEST(SettingsSave, FileReplacedBetweenReadAndWrite) {
  SaveFixture f(false);
  const fs::path driver = BuiltProgram("tests/pelmora_fault_driver");
  const fs::path countFile = f.tmp.Path() / "count";
  const std::string theirs = "[Theirs]\r\nWritten=elsewhere\r\n";
  const fs::path incoming = f.tmp.Path() / "incoming.ini";
  Fault fault{"open"};
  const ChildResult clean =
      RunChild(driver, {"save", Utf8(f.file), "1"}, f.tmp, UnderShim(fault, 0, countFile));
  const long calls = CountOf(countFile);
  ASSERT_GT(calls, 0);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("replaced at open #" + std::to_string(n));
    f.Reset();
    WriteBytes(incoming, theirs);
    ChildOptions options = UnderShim(fault, n, countFile);
    options.env.push_back("PELMORA_FAULT_SWAP=" + Utf8(incoming) + ":" + Utf8(f.file));
    const ChildResult r = RunChild(driver, {"save", Utf8(f.file), "1"}, f.tmp, options);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string now = ReadBytes(f.file).value_or("(missing)");
    const std::set<std::string> whole = {theirs, f.states[1],
                                         theirs + "[ListView1]\r\nColumn0=160\r\n"};
    EXPECT_TRUE(whole.count(now)) << now.substr(0, 300);
  }
}

// A small data folder for the census and the size walk: two mailboxes, a few files, a subfolder.
struct MailFixture {
  TempDir tmp;
  fs::path data = tmp.Path() / "data";
  MailFixture() {
    fs::create_directories(data / "A" / "sub");
    fs::create_directories(data / "B");
    WriteBytes(data / "Folder.lst", "A\r\nB\r\n");
    WriteBytes(data / "A" / "MailBox.ini", "[Account]\r\nName=Alice\r\n");
    WriteBytes(data / "A" / "1.eml", "12345");
    WriteBytes(data / "A" / "sub" / "2.eml", "678");
    WriteBytes(data / "B" / "3.eml", "9");
  }
  std::string Dir() const { return Utf8(data) + "/"; }
};

bool IsCensusError(const std::string& line) {
  static const char* const kFixed[] = {
      "指定されたパスが長すぎます", "パスの形式がサポートされていません",
      "パスに無効な文字が含まれています", "指定されたパスが見つかりません"};
  if (line.starts_with("ファイル ") && line.find(" は開けません。 ") != std::string::npos) {
    return true;
  }
  if (line.starts_with("スレッド作成エラー: ")) return true;
  for (const char* text : kFixed) {
    if (line == text) return true;
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, at; (at = text.find('\n', start)) != std::string::npos;
       start = at + 1) {
    lines.push_back(text.substr(start, at - start));
  }
  return lines;
}

// A size walk's answer: what it could read (never more than the whole 38 bytes), or that it failed.
void ExpectPartOfTheSize(const std::string& out) {
  if (out == "failed\n") return;
  unsigned long long total = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "ok %llu", &total), 1) << out;
  EXPECT_LE(total, 38u);
}

class Census : public testing::TestWithParam<Fault> {};

TEST_P(Census, EndsWithItsOwnTextsUnderEveryFault) {
  const Fault& fault = GetParam();
  MailFixture f;
  const fs::path census = BuiltProgram("cli/pelmora-census");
  const fs::path countFile = f.tmp.Path() / "count";
  const std::vector<std::string> args = {"--verbose", "--data-dir", f.Dir()};
  const std::string prefix = "pelmora-census: ";
  const std::string status = prefix + "データフォルダ：" + f.Dir();
  const std::string expected = "Alice\tA\t1\t3\t31\n\tB\t0\t1\t1\n";
  const ChildResult clean = RunChild(census, args, f.tmp, UnderShim(fault, 0, countFile));
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.out, expected);
  const long calls = CountOf(countFile);
  if (calls <= 0) GTEST_SKIP() << "a census makes no " << fault.call << " call";

  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(Describe(fault, n));
    const ChildResult r = RunChild(census, args, f.tmp, UnderShim(fault, n, countFile));
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    // A folder that cannot be listed, or a size that cannot be read, adds nothing and is named
    // in a warning (exit status 1); the last line is the status line or the census's error.
    std::vector<std::string> err;
    for (const std::string& line : Lines(r.err))
      if (!line.starts_with(prefix + "cannot read '")) err.push_back(line);
    ASSERT_EQ(err.size(), 1u) << r.err;
    if (r.status == 0) {
      EXPECT_EQ(err[0], status);
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    } else {
      EXPECT_EQ(r.status, 1);
      ASSERT_TRUE(err[0].starts_with(prefix)) << r.err;
      EXPECT_TRUE(err[0] == status || IsCensusError(err[0].substr(prefix.size()))) << err[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, Census,
                         testing::Values(Fault{"open"}, Fault{"openat"}, Fault{"read"},
                                         Fault{"getdents"}, Fault{"opendir"}, Fault{"stat"},
                                         Fault{"statx"}, Fault{"pthread_create"}),
                         [](const testing::TestParamInfo<Fault>& param) {
                           return param.param.call;
                         });

class SizeWalk : public testing::TestWithParam<Fault> {};

TEST_P(SizeWalk, AddsWhatItCanReadAndEnds) {
  const Fault& fault = GetParam();
  MailFixture f;
  const fs::path driver = BuiltProgram("tests/pelmora_fault_driver");
  const fs::path countFile = f.tmp.Path() / "count";
  const std::vector<std::string> args = {"walk", f.Dir()};
  const ChildResult clean = RunChild(driver, args, f.tmp, UnderShim(fault, 0, countFile));
  ASSERT_EQ(clean.out, "ok 38\n");  // Folder.lst 6, MailBox.ini 23, the mail 5 + 3 + 1 bytes
  const long calls = CountOf(countFile);
  if (calls <= 0) GTEST_SKIP() << "a size walk makes no " << fault.call << " call";
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(Describe(fault, n));
    const ChildResult r = RunChild(driver, args, f.tmp, UnderShim(fault, n, countFile));
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectPartOfTheSize(r.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SizeWalk,
                         testing::Values(Fault{"open"}, Fault{"openat"}, Fault{"getdents"},
                                         Fault{"opendir"}, Fault{"stat"}, Fault{"statx"}),
                         [](const testing::TestParamInfo<Fault>& param) {
                           return param.param.call;
                         });

// Allocation made to fail: the Nth operator new of a run throws std::bad_alloc (alloc/, linked
// into copies of the driver and the census). The runs use several threads, so the Nth allocation
// is not always the same one; the sweep covers the count of a clean run.

// What the window's error box shows when memory runs out (the census prints it without the ".").
std::string OutOfMemory() {
  return threads::OutOfMemoryText();
}

ChildOptions UnderAllocFault(long n, const fs::path& countFile) {
  WriteBytes(countFile, "");
  fs::permissions(countFile, fs::perms::all);
  ChildOptions options;
  options.env = {"ASAN_OPTIONS=quarantine_size_mb=0", "PELMORA_FAULT_CALL=new",
                 "PELMORA_FAULT_N=" + std::to_string(n), "PELMORA_FAULT_COUNT=" + Utf8(countFile)};
  options.watchdogSeconds = 60;
  return options;
}

// Runs program once counting its allocations, then once failing each of them; every run must end by
// itself without a sanitizer report, and `check` judges the rest. reset(), when given, runs before
// each run.
void SweepAllocations(const fs::path& program, const std::vector<std::string>& args,
                      const TempDir& tmp, const std::function<void(const ChildResult&)>& check,
                      const std::function<void()>& reset = {}, bool asNobody = false) {
  const fs::path countFile = tmp.Path() / "count";
  if (reset) reset();
  ChildOptions counting = UnderAllocFault(0, countFile);
  counting.asNobody = asNobody;
  const ChildResult clean = RunChild(program, args, tmp, counting);
  ASSERT_TRUE(clean.exited) << clean.err;
  const long calls = CountOf(countFile);
  ASSERT_GT(calls, 0) << "the seam counted nothing";
  {
    SCOPED_TRACE("no allocation fails");
    check(clean);
  }
  // A run makes about a hundred (the census on the small fixture): every one is tried.
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("allocation #" + std::to_string(n) + " of " + std::to_string(calls) + " fails");
    if (reset) reset();
    ChildOptions options = UnderAllocFault(n, countFile);
    options.asNobody = asNobody;
    const ChildResult r = RunChild(program, args, tmp, options);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    ASSERT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    check(r);
    if (testing::Test::HasFailure()) return;
  }
}

// Param: written in place (as nobody, in a folder that takes no new file) or renamed over.
class SettingsSaveOutOfMemory : public testing::TestWithParam<bool> {};

TEST_P(SettingsSaveOutOfMemory, KeepsAWholeFile) {
  const bool inPlace = GetParam();
  SaveFixture f(inPlace);
  if (inPlace && geteuid() != 0) GTEST_SKIP() << "needs root to run the save as nobody";
  SweepAllocations(
      BuiltProgram("tests/pelmora_fault_driver_alloc"), {"save", Utf8(f.file), "9"}, f.tmp,
      [&f](const ChildResult& r) {
        const std::string now = ReadBytes(f.file).value_or("(missing)");
        if (r.status == 0) {
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(now, f.states[9]);
        } else {
          EXPECT_EQ(r.status, 1);
          EXPECT_TRUE(r.err == Utf8(f.file) + kCannotWrite + "\n" || r.err == OutOfMemory() + "\n")
              << r.err;
          bool whole = false;
          for (const std::string& state : f.states) whole = whole || now == state;
          EXPECT_TRUE(whole) << "the settings file is neither old nor new (" << now.size()
                             << " bytes)";
        }
        EXPECT_EQ(Names(f.folder), "settings.ini ") << "left behind";
      },
      [&f] { f.Reset(); }, inPlace);
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsSaveOutOfMemory, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "inPlace" : "renamed");
                         });

// Param: with the worker pool's threads as helpers, as the size workers walk.
class SizeWalkOutOfMemory : public testing::TestWithParam<bool> {};

TEST_P(SizeWalkOutOfMemory, Ends) {
  const bool helpers = GetParam();
  MailFixture f;
  std::vector<std::string> args = {"walk", f.Dir()};
  if (helpers) args.push_back("helpers");
  SweepAllocations(BuiltProgram("tests/pelmora_fault_driver_alloc"), args, f.tmp,
                   [](const ChildResult& r) {
                     EXPECT_EQ(r.status, 0) << r.err;
                     EXPECT_EQ(r.err, "");
                     if (r.out != "out of memory\n") ExpectPartOfTheSize(r.out);
                   });
}

INSTANTIATE_TEST_SUITE_P(Helpers, SizeWalkOutOfMemory, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "helpers" : "alone");
                         });

// A worker that runs out of memory leaves its size cell empty; anywhere else the census ends
// with the error's text.
TEST(CensusOutOfMemory, EndsWithItsOwnTexts) {
  MailFixture f;
  const std::string prefix = "pelmora-census: ";
  const std::string status = prefix + "データフォルダ：" + f.Dir();
  const std::set<std::string> rows = {"Alice\tA\t1\t3\t31", "Alice\tA\t1\t3\t", "\tB\t0\t1\t1",
                                      "\tB\t0\t1\t"};
  SweepAllocations(BuiltProgram("tests/pelmora-census-allocfault"),
                   {"--verbose", "--data-dir", f.Dir()}, f.tmp, [&](const ChildResult& r) {
                     const std::vector<std::string> out = Lines(r.out), err = Lines(r.err);
                     ASSERT_FALSE(err.empty()) << r.err;
                     if (r.status == 0) {
                       EXPECT_EQ(r.err, status + "\n");
                       ASSERT_EQ(out.size(), 2u) << r.out;
                       for (const std::string& row : out) EXPECT_TRUE(rows.count(row)) << row;
                       return;
                     }
                     EXPECT_EQ(r.status, 1);
                     EXPECT_LE(err.size(), 2u) << r.err;
                     ASSERT_TRUE(err.back().starts_with(prefix)) << r.err;
                     const std::string text = err.back().substr(prefix.size());
                     EXPECT_TRUE(IsCensusError(text) || text == OutOfMemory()) << r.err;
                   });
}

}  // namespace
}  // namespace pelmora::test
