// pelmora-census against trees and files made to hurt: each case must end by itself (a watchdog
// catches a hang), print the program's own texts, count exactly, and keep its peak memory within
// a small multiple of what it was given.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "fixtures/ChildRun_posix.h"
#include "fixtures/TestPrefix.h"
#include "platform/Utf16.h"

namespace pelmora::test {
namespace {

const std::string kFound = " データフォルダ：";
const std::string kNotFound = " データフォルダが見つかりません。";
const std::string kCannotOpen = "は開けません。";
const std::string kTooLong = "指定されたパスが長すぎます";

// A data folder given by host path, and a Wine prefix of its own (for the registry cases).
struct Fixture {
  TempDir tmp;
  fs::path data = tmp.Path() / "data";
  fs::path prefix = tmp.Path() / "prefix";
  std::size_t inputBytes = 0;     // the size of the big input, for the memory bound
  double inputTimes = 8;          // how many times the big input's size the memory may grow by
  std::vector<std::string> args;  // extra arguments; by default --data-dir <data>
  bool viaRegistry = false;       // no --data-dir: the prefix's user.reg names the data folder
  bool asNobody = false;
  bool smallSystem = false;      // run where "/" is small (ChildOptions::smallSystemKeeping)
  std::function<void()> during;  // runs on a thread of the test while the census runs

  Fixture() {
    fs::create_directories(data);
    fs::create_directories(prefix);
  }
  ~Fixture() { RemoveTree(tmp.Path()); }
  std::string Dir() const { return Utf8(data) + "/"; }
  void File(const std::string& relative, std::string_view bytes) const {
    fs::create_directories((data / relative).parent_path());
    WriteBytes(data / relative, bytes);
  }
  void List(std::string_view lines) const { File("Folder.lst", lines); }
  // A file of `size` bytes that holds `head`, then a hole, then `tail`.
  void Sparse(const fs::path& path, std::string_view head, std::size_t size,
              std::string_view tail = {}) {
    fs::create_directories(path.parent_path());
    WriteBytes(path, head);
    fs::resize_file(path, size - tail.size());
    std::ofstream(path, std::ios::binary | std::ios::app).write(tail.data(), tail.size());
    inputBytes = size;
  }
  void UserReg(std::string_view bytes) const { WriteBytes(prefix / "user.reg", bytes); }
};

std::string UserRegNaming(const std::string& dir) {
  std::string escaped;
  for (const char c : dir) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n#arch=win64\n\n"
         "[Software\\\\RimArts\\\\B2\\\\Settings] 1700000000\n#time=1d9\n\"DataDir\"=\"" +
         escaped + "\"\n";
}

std::string Utf16Le(std::string_view utf8) {
  std::vector<std::uint8_t> bytes;
  text::AppendUtf16Le(text::ToUtf16(utf8), bytes);
  return std::string(bytes.begin(), bytes.end());
}

enum { kNoWarning, kWarns, kMayWarn };

struct Expected {
  int status = 0;
  std::string rows;        // the TSV report exactly ("*..." its end); ignored when rowCount is set
  long rowCount = -1;      // only the number of rows and their shape (see `row`)
  std::string row;         // with rowCount: what every row is
  std::string statusText;  // the last status line; "{D}" stands for the data folder
  std::string errorPart;   // a part of the error line, when there is one
  int warns = kNoWarning;  // whether something could not be read: warnings and exit status 1
};

struct Case {
  const char* name;
  std::function<void(Fixture&)> make;
  Expected expected;
};

// Makes one of each kind of entry that is not a folder or a file, as the system allows.
void OddEntries(Fixture& f, const fs::path& in) {
  fs::create_directories(in);
  WriteBytes(in / "mail.eml", "12345");
  ASSERT_EQ(mkfifo((in / "fifo").c_str(), 0644), 0);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Utf8(in / "socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(s);
  fs::create_symlink(f.tmp.Path() / "nothing-here", in / "dangling");
  fs::create_symlink("loop-b", in / "loop-a");
  fs::create_symlink("loop-a", in / "loop-b");
}

// Mailbox folders on pseudo file systems, reached straight or through proc's own links: each
// ends at once, having entered nothing of it.
void ProcLinks(Fixture& f) {
  f.List("Proc\r\nSelf\r\nFds\r\nSys\r\n");
  fs::create_directory_symlink("/proc", f.data / "Proc");
  fs::create_directory_symlink("/proc/self", f.data / "Self");
  fs::create_directory_symlink("/proc/self/fd", f.data / "Fds");
  fs::create_directory_symlink("/sys", f.data / "Sys");
}
const std::string kProcRows = "\tProc\t0\t0\t0\n\tSelf\t0\t0\t0\n\tFds\t0\t0\t0\n\tSys\t0\t0\t0\n";

// The whole system as a mailbox, in a small system (see Fixture::smallSystem), /proc and /sys
// still mounted; checked further below.
void RootLink(Fixture& f) {
  f.List("Root\r\n");
  fs::create_directory_symlink("/", f.data / "Root");
  f.smallSystem = true;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a mailbox 5 000 folders deep",
       [](Fixture& f) {
         f.List("Deep\r\n");
         fs::create_directories(f.data / "Deep");
         ASSERT_TRUE(MakeDeepTree(f.data / "Deep", "d", 5000, 10));
       },
       {0, "\tDeep\t5000\t1\t10\n", -1, "", kFound + "{D}", ""}},
      {"40 levels of 200-character names",
       [](Fixture& f) {
         f.List("Long\r\n");
         fs::create_directories(f.data / "Long");
         ASSERT_TRUE(MakeDeepTree(f.data / "Long", std::string(200, 'n'), 40, 7));
       },
       {0, "\tLong\t40\t1\t7\n", -1, "", kFound + "{D}", ""}},
      {"a 10 MB Folder.lst line without a line break",
       [](Fixture& f) {
         f.inputBytes = 10 << 20;
         f.List(std::string(f.inputBytes, 'a'));
       },
       {1, "", 1, "", kFound + "{D}", kTooLong}},
      {"a Folder.lst of 20 000 lines",
       [](Fixture& f) {
         f.File("A/1.eml", "xyz");
         std::string lines;
         for (int i = 0; i < 20000; ++i) lines += "A\r\n";
         f.List(lines);
       },
       {0, "", 20000, "\tA\t0\t1\t3", kFound + "{D}", ""}},
      {"FIFOs, sockets, device nodes and dangling or looping links in a mailbox",
       [](Fixture& f) {
         f.List("Odd\r\n");
         OddEntries(f, f.data / "Odd");
         // A device node only where the system lets us make one; the count below allows for it.
         if (mknod((f.data / "Odd" / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           WriteBytes(f.data / "Odd" / "null", "");
         }
       },
       // mail.eml, fifo, socket, dangling, loop-a, loop-b, null: files all; only mail.eml has bytes
       {0, "\tOdd\t0\t7\t5\n", -1, "", kFound + "{D}", ""}},
      {"links that lead back up the tree",
       [](Fixture& f) {
         f.List("Loop\r\n");
         fs::create_directories(f.data / "Loop" / "x");
         fs::create_directories(f.data / "Loop" / "y");
         fs::create_directory_symlink("..", f.data / "Loop" / "x" / "up");
         fs::create_directory_symlink(".", f.data / "Loop" / "self");
         fs::create_directory_symlink("../y", f.data / "Loop" / "x" / "toy");
         fs::create_directory_symlink("../x", f.data / "Loop" / "y" / "tox");
         WriteBytes(f.data / "Loop" / "y" / "1.eml", "1");
       },
       // x, y, self; x/up, x/toy (= y: its tox is x, on the way down), y/tox (= x: its up and toy
       // lead to the way down): 3 + 2 + 1 + 1 + 2 = 9 folders; y/1.eml through y and through
       // x/toy: 2 files.
       {0, "\tLoop\t9\t2\t2\n", -1, "", kFound + "{D}", ""}},
      {"links to /proc and /sys",
       [](Fixture& f) {
         f.List("Pseudo\r\n");
         fs::create_directories(f.data / "Pseudo");
         fs::create_directory_symlink("/proc", f.data / "Pseudo" / "proc");
         fs::create_directory_symlink("/sys", f.data / "Pseudo" / "sys");
       },
       {0, "\tPseudo\t2\t0\t0\n", -1, "", kFound + "{D}", ""}},
      {"mailboxes that are links into /proc and /sys",
       [](Fixture& f) { ProcLinks(f); },
       {0, kProcRows, -1, "", kFound + "{D}", ""}},
      {"mailboxes that are links into /proc and /sys, as nobody",
       [](Fixture& f) {
         ProcLinks(f);
         f.asNobody = true;
       },
       {0, kProcRows, -1, "", kFound + "{D}", ""}},
      {"a mailbox that is a link to the root folder",
       [](Fixture& f) { RootLink(f); },
       {0, "", 1, "", kFound + "{D}", "", kMayWarn}},
      {"a mailbox that is a link to the root folder, as nobody",
       [](Fixture& f) {
         RootLink(f);
         f.asNobody = true;
       },
       {0, "", 1, "", kFound + "{D}", "", kMayWarn}},
      {"folders the user may not read",
       [](Fixture& f) {
         f.List("Locked\r\n");
         f.File("Locked/open/1.eml", "1");
         f.File("Locked/shut/inner/2.eml", "22");
         f.File("Locked/blind/3.eml", "333");
         fs::permissions(f.data / "Locked" / "shut", fs::perms::none);
         fs::permissions(f.data / "Locked" / "blind", fs::perms::owner_all | fs::perms::others_exec,
                         fs::perm_options::replace);
         f.asNobody = true;
       },
       // open, shut, blind count; nothing below shut or blind is listed, and each is named.
       {1, "\tLocked\t3\t1\t1\n", -1, "", kFound + "{D}", "", kWarns}},
      {"files and folders made and removed while the census runs",
       [](Fixture& f) {
         f.List("Busy\r\n");
         for (int i = 0; i < 200; ++i) f.File("Busy/keep" + std::to_string(i) + "/k.eml", "k");
         const fs::path busy = f.data / "Busy";
         f.during = [busy] {
           for (int round = 0; round < 2000; ++round) {
             std::error_code ec;
             const fs::path d = busy / ("churn" + std::to_string(round % 7));
             fs::create_directories(d / "sub", ec);
             WriteBytes(d / "sub" / "c.eml", "c");
             fs::remove_all(d, ec);
           }
         };
       },
       // Checked by range below: 200 folders and files at least, no more than the churn adds. A
       // folder removed between its listing and its opening is named in a warning.
       {0, "", 1, "", kFound + "{D}", "", kMayWarn}},
      {"MailBox.ini and Folder.lst that are folders",
       [](Fixture& f) {
         fs::create_directories(f.data / "Folder.lst");
         fs::create_directories(f.data / "A" / "MailBox.ini");
       },
       {1, "", 0, "", kFound + "{D}", kCannotOpen}},
      {"a MailBox.ini that is a folder",
       [](Fixture& f) {
         f.List("A\r\n");
         fs::create_directories(f.data / "A" / "MailBox.ini");
       },
       {0, "\tA\t1\t0\t0\n", -1, "", kFound + "{D}", ""}},
      {"a FIFO as Folder.lst",
       [](Fixture& f) { ASSERT_EQ(mkfifo((f.data / "Folder.lst").c_str(), 0644), 0); },
       {1, "", 0, "", kFound + "{D}", kCannotOpen}},
      {"a FIFO as MailBox.ini",
       [](Fixture& f) {
         f.List("A\r\n");
         fs::create_directories(f.data / "A");
         ASSERT_EQ(mkfifo((f.data / "A" / "MailBox.ini").c_str(), 0644), 0);
       },
       {0, "\tA\t0\t1\t0\n", -1, "", kFound + "{D}", ""}},
      {"Folder.lst a link to /dev/zero",
       [](Fixture& f) { fs::create_symlink("/dev/zero", f.data / "Folder.lst"); },
       {1, "", 0, "", kFound + "{D}", kCannotOpen}},
      {"a 200 MB MailBox.ini",
       [](Fixture& f) {
         f.List("Big\r\n");
         f.Sparse(f.data / "Big" / "MailBox.ini", "[Account]\r\nName=Bigmouth\r\n", 200 << 20);
         f.inputTimes = 1.5;  // the file is read once and parsed where it lies
       },
       // The name may or may not be read from so big a file; the counts must be right.
       {0, "*\tBig\t0\t1\t209715200\n", -1, "", kFound + "{D}", ""}},
      // Text that is not ASCII is decoded and parsed a part at a time, never held decoded whole:
      // the name is read, and memory stays within the same bound.
      {"a 200 MB MailBox.ini in UTF-16, its Account last",
       [](Fixture& f) {
         f.List("Big\r\n");
         const std::string tail = Utf16Le("\r\n[Account]\r\nName=Bigmouth\u00E9\r\n");
         f.Sparse(f.data / "Big" / "MailBox.ini", "\xFF\xFE" + Utf16Le("[Other]\r\nx=1\r\n"),
                  200 << 20, tail);
         f.inputTimes = 1.5;
       },
       {0, "Bigmouth\u00E9\tBig\t0\t1\t209715200\n", -1, "", kFound + "{D}", ""}},
      {"a 200 MB MailBox.ini in UTF-8 with its mark",
       [](Fixture& f) {
         f.List("Big\r\n");
         f.Sparse(f.data / "Big" / "MailBox.ini",
                  "\xEF\xBB\xBF[Account]\r\nName=Bigmouth\u00E9\r\n", 200 << 20);
         f.inputTimes = 1.5;
       },
       {0, "Bigmouth\u00E9\tBig\t0\t1\t209715200\n", -1, "", kFound + "{D}", ""}},
      {"a 200 MB ANSI MailBox.ini that is not ASCII, its Account last",
       [](Fixture& f) {
         f.List("Big\r\n");
         // In code page 1252, 0xE9 is an e with an acute accent.
         WriteBytes(f.prefix / "system.reg", SystemHive("1252"));
         f.Sparse(f.data / "Big" / "MailBox.ini", "[Other]\r\nx=\xE9\r\n", 200 << 20,
                  "\r\n[Account]\r\nName=Bigmouth\xE9\r\n");
         f.inputTimes = 1.5;
       },
       {0, "Bigmouth\u00E9\tBig\t0\t1\t209715200\n", -1, "", kFound + "{D}", ""}},
      {"a user.reg of garbage",
       [](Fixture& f) {
         std::mt19937 random(12);
         std::string bytes(1 << 16, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         f.UserReg(bytes);
         f.viaRegistry = true;
       },
       {3, "", 0, "", kNotFound, ""}},
      {"a user.reg cut off inside a key",
       [](Fixture& f) {
         const std::string whole = UserRegNaming(f.Dir());
         f.UserReg(whole.substr(0, whole.find("Settings]") + 4));
         f.viaRegistry = true;
       },
       {3, "", 0, "", kNotFound, ""}},
      {"a user.reg of 50 MB",
       [](Fixture& f) {
         f.List("A\r\n");
         f.File("A/1.eml", "1");
         std::string bytes = UserRegNaming(f.Dir());
         const std::string filler =
             "[Software\\\\Filler] 1\n\"Value\"=\"" + std::string(200, 'f') + "\"\n";
         std::string all = bytes.substr(0, bytes.find("[Software\\\\RimArts"));
         while (all.size() < (50u << 20)) all += filler;
         all += bytes.substr(bytes.find("[Software\\\\RimArts"));
         f.inputBytes = all.size();
         f.UserReg(all);
         f.viaRegistry = true;
       },
       {0, "\tA\t0\t1\t1\n", -1, "", kFound + "{D}", ""}},
      {"a user.reg that is a folder",
       [](Fixture& f) {
         fs::create_directories(f.prefix / "user.reg");
         f.viaRegistry = true;
       },
       {3, "", 0, "", kNotFound, ""}},
  };
  return cases;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1) {
    lines.push_back(text.substr(start, at - start));
  }
  return lines;
}

ChildResult RunCensus(Fixture& f) {
  std::vector<std::string> args = f.args;
  if (!f.viaRegistry) args = {"--data-dir", f.Dir()};
  args.push_back("--verbose");  // the status line too, on standard error
  ChildOptions options;
  options.env = {"WINEPREFIX=" + Utf8(f.prefix)};
  options.asNobody = f.asNobody;
  if (f.smallSystem) options.smallSystemKeeping = f.tmp.Path();
  std::thread during;
  if (f.during) during = std::thread(f.during);
  ChildResult result = RunChild(BuiltProgram("cli/pelmora-census"), args, f.tmp, options);
  if (during.joinable()) during.join();
  return result;
}

// The census on an empty data folder: the peak memory that every bound below starts from.
long BaselineRssKb() {
  static const long baseline = [] {
    Fixture f;
    f.List("");
    return RunCensus(f).maxRssKb;
  }();
  return baseline;
}

class AdversarialTrees : public testing::TestWithParam<std::size_t> {};

TEST_P(AdversarialTrees, EndsWithTheProgramsTextsAndBoundedMemory) {
  const long baseline = BaselineRssKb();
  ASSERT_GT(baseline, 0);
  {
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    Fixture f;
    c.make(f);
    if (HasFatalFailure()) return;
    const ChildResult r = RunCensus(f);
    if (r.exited && r.status == kNoSmallSystem) GTEST_SKIP() << "no mount namespace for us here";
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal
                          << (r.signal == SIGALRM ? " (the watchdog: it hung)" : "") << "\n"
                          << r.err.substr(0, 4000);
    const Expected& e = c.expected;
    const bool warns = r.err.find("pelmora-census: cannot read '") != std::string::npos;
    if (e.warns != kMayWarn) {
      EXPECT_EQ(warns, e.warns == kWarns) << r.err.substr(0, 4000);
    }
    EXPECT_EQ(r.status, warns && e.status == 0 ? 1 : e.status) << r.err.substr(0, 4000);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);

    // stderr: a warning for each thing that could not be read, then the status line, or the
    // error line when there is one.
    std::vector<std::string> err;
    // (and, after a status of no data folder, the hint of where to look next).
    for (const std::string& line : Lines(r.err))
      if (!line.starts_with("pelmora-census: cannot read '") &&
          !line.starts_with("pelmora-census: the Wine prefix "))
        err.push_back(line);
    ASSERT_EQ(err.size(), 1u) << r.err.substr(0, 4000);
    if (e.errorPart.empty()) {
      std::string status = e.statusText;
      if (const std::size_t at = status.find("{D}"); at != std::string::npos) {
        status.replace(at, 3, f.Dir());
      }
      status.erase(0, status.find_first_not_of(' '));
      EXPECT_EQ(err[0], "pelmora-census: " + status);
    } else {
      EXPECT_NE(err[0].find(e.errorPart), std::string::npos) << r.err;
    }

    if (e.rowCount < 0 && e.rows.starts_with('*')) {
      EXPECT_TRUE(r.out.ends_with(e.rows.substr(1))) << r.out;
    } else if (e.rowCount < 0) {
      EXPECT_EQ(r.out, e.rows);
    } else {
      const std::vector<std::string> rows = Lines(r.out);
      EXPECT_EQ(static_cast<long>(rows.size()), e.rowCount);
      if (!e.row.empty()) {
        for (const std::string& row : rows) ASSERT_EQ(row, e.row);
      }
    }
    if (std::string(c.name).starts_with("a mailbox that is a link to the root")) {
      // usr and etc were walked; the way back up to "/" was counted, not entered.
      const std::vector<std::string> rows = Lines(r.out);
      ASSERT_EQ(rows.size(), 1u);
      long folders = 0, files = 0;
      ASSERT_EQ(std::sscanf(rows[0].c_str(), "\tRoot\t%ld\t%ld", &folders, &files), 2) << rows[0];
      EXPECT_GT(folders, 100);
      EXPECT_GT(files, 1000);
    }
    if (std::string(c.name).starts_with("files and folders made")) {
      const std::vector<std::string> rows = Lines(r.out);
      ASSERT_EQ(rows.size(), 1u);
      long folders = 0, files = 0;
      ASSERT_EQ(std::sscanf(rows[0].c_str(), "\tBusy\t%ld\t%ld", &folders, &files), 2) << rows[0];
      EXPECT_GE(folders, 200);
      EXPECT_LE(folders, 200 + 7 * 2);
      EXPECT_GE(files, 200);
      EXPECT_LE(files, 200 + 7);
    }

    // Memory: a small multiple of the big input over what an empty census takes (a text may be
    // held a few times over, as bytes, UTF-8 and UTF-16, while it is read); cases without a big
    // input get a fixed allowance.
    const long inputKb = static_cast<long>(f.inputBytes / 1024);
    EXPECT_LE(r.maxRssKb,
              baseline + static_cast<long>(f.inputTimes * static_cast<double>(inputKb)) + 64 * 1024)
        << "peak " << r.maxRssKb << " KB, baseline " << baseline << " KB, input " << inputKb
        << " KB";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdversarialTrees, testing::Range<std::size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           std::string name;
                           for (const char ch : std::string(Cases()[param.param].name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

}  // namespace
}  // namespace pelmora::test
