// What the Linux profile layer adds to the shared table: file modes, links, the read-only rule,
// Windows paths through the prefix, and ANSI files.
#include "platform/posix/Profile_posix.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/AsNobody_posix.h"
#include "fixtures/TestPrefix.h"
#include "platform/Profile.h"
#include "platform/Utf16.h"
#include "platform/posix/Ansi_posix.h"

namespace pelmora {
namespace {

namespace fs = test::fs;
using test::TempDir;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

size_t EntriesIn(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(ProfilePosix, AWriteKeepsTheModeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  test::WriteBytes(path, "[S]\nk=1\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(profile::WriteString(path, "S", "k", "2"));
  ASSERT_TRUE(profile::WriteString(path, "T", "k", "3"));
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(test::ReadBytes(path), "[S]\nk=2\n[T]\nk=3\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(ProfilePosix, ANewFileTakesTheUmask) {
  TempDir dir;
  const mode_t old = umask(027);
  const bool ok = profile::WriteString(dir / "new.ini", "S", "k", "v");
  umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ModeOf(dir / "new.ini"), 0640u);
}

TEST(ProfilePosix, ALinkIsWrittenThroughToItsTarget) {
  TempDir dir;
  fs::create_directories(dir.Path() / "real");
  test::WriteBytes(dir.Path() / "real/target.ini", "[S]\r\nk=1\r\n");
  fs::create_symlink("real/target.ini", dir.Path() / "link.ini");
  fs::create_symlink("link.ini", dir.Path() / "link2.ini");
  ASSERT_TRUE(profile::WriteString(dir / "link2.ini", "S", "k", "2"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.ini"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link2.ini"));
  EXPECT_EQ(test::ReadBytes(dir.Path() / "real/target.ini"), "[S]\r\nk=2\r\n");
  EXPECT_EQ(EntriesIn(dir.Path() / "real"), 1u);
}

TEST(ProfilePosix, NoWriteBitMeansReadOnlyEvenForRoot) {
  TempDir dir;
  const std::string path = dir / "ro.ini";
  test::WriteBytes(path, "[S]\r\nk=1\r\n");
  for (const mode_t mode : {0444, 0555, 0400, 0000}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_FALSE(profile::WriteString(path, "S", "k", "2")) << std::oct << mode;
    EXPECT_EQ(ModeOf(path), mode);
  }
  chmod(path.c_str(), 0644);
  EXPECT_EQ(test::ReadBytes(path), "[S]\r\nk=1\r\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(ProfilePosix, AFolderThatTakesNoNewFileIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  test::WriteBytes(path, "[S]\r\nk=1234\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  const bool ok = test::AsNobody([&] {
    return profile::WriteString(path, "S", "k", "5") &&
           !profile::WriteString(dir / "b.ini", "S", "k", "5");
  });
  chmod(dir.Path().c_str(), 0755);
  EXPECT_TRUE(ok);
  EXPECT_EQ(test::ReadBytes(path), "[S]\r\nk=5\r\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// A save that cannot grow the file, in a folder that takes no new file: the file is written in
// place, and must keep its old bytes when the new ones do not fit. Each way of running out of room
// runs in a child process (run as root, it saves as nobody); the child's exit code tells the
// outcome.
enum Outcome {
  kKept = 0,
  kWritten = 1,
  kChanged = 2,
  kSetupFailed = 3,
  kFitFailed = 4,
  kNotHere = 77
};

// A settings file of size bytes.
std::string SettingsOf(size_t size) {
  std::string text = "[Window]\r\nTop=1\r\n[Debug]\r\nNote=";
  const std::string end = "\r\n";
  text += std::string(size - text.size() - end.size(), 'x') + end;
  return text;
}

Outcome SaveWithoutRoom(const std::string& folder, const std::function<bool()>& takeRoomAway) {
  const std::string path = folder + "/Pelmora.ini";
  const std::string before = SettingsOf(4090);  // one block, as the report found it
  test::WriteBytes(path, before);
  if (chmod(path.c_str(), 0666) != 0 || !takeRoomAway() || chmod(folder.c_str(), 0555) != 0) {
    return kSetupFailed;
  }
  // Root would still make files in the folder.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return kSetupFailed;
  // 4 094 bytes still fit the block; 4 106 do not.
  if (!profile::WriteString(path, "Window", "Top", "-1280")) return kFitFailed;
  if (profile::WriteString(path, "Debug", "More", "12345")) return kWritten;
  std::string expected = before;
  expected.replace(expected.find("Top=1"), 5, "Top=-1280");
  if (test::ReadBytes(path) != expected) return kChanged;
  return kKept;
}

Outcome InChild(const std::function<Outcome()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kSetupFailed;
  return static_cast<Outcome>(WEXITSTATUS(status));
}

TEST(ProfilePosix, ASaveThatDoesNotFitKeepsTheOldFile) {
  const struct {
    const char* what;
    std::function<Outcome(const std::string&)> run;
  } cases[] = {
      {"a full file system (a small tmpfs of our own)",
       [](const std::string& folder) {
         if (unshare(CLONE_NEWNS) != 0 ||
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
           return kNotHere;
         }
         return SaveWithoutRoom(folder, [&] {
           // Fills every free block: the settings file keeps only the block it has.
           const std::string filler = folder + "/filler";
           FILE* out = std::fopen(filler.c_str(), "wb");
           const std::string block(512, 'f');
           while (out && std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
                  std::fflush(out) == 0) {
           }
           if (out) std::fclose(out);  // fails too: the buffer cannot be flushed
           return out != nullptr;
         });
       }},
      {"a file-size limit of one block",
       [](const std::string& folder) {
         return SaveWithoutRoom(folder, [] {
           const rlimit limit{4096, 4096};
           return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
         });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string folder = dir / "";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const Outcome outcome = InChild([&] { return c.run(folder); });
    if (outcome == kNotHere) {
      std::printf("skipped: %s (no mount namespace for us here)\n", c.what);
      continue;
    }
    EXPECT_EQ(outcome, kKept)
        << "1: the longer save succeeded; 2: the file changed; 3: setup; 4: a fitting save failed";
  }
}

TEST(ProfilePosix, NotAFileIsNotWritten) {
  TempDir dir;
  fs::create_directories(dir.Path() / "folder.ini");
  EXPECT_FALSE(profile::WriteString(dir / "folder.ini", "S", "k", "v"));
  EXPECT_EQ(profile::ReadString(dir / "folder.ini", "S", "k", "d"), "d");
}

TEST(ProfilePosix, WindowsPathsGoThroughThePrefix) {
  test::TestPrefix prefix;
  const fs::path c = prefix.AddDrive('c');
  fs::create_directories(c / "Tools");
  test::WriteBytes(c / "Tools/Pelmora.INI", "[Window]\r\nTop=7\r\n");
  EXPECT_EQ(profile::ReadString("C:\\tools\\pelmora.ini", "Window", "Top", ""), "7");
  ASSERT_TRUE(profile::WriteString("C:\\TOOLS\\Pelmora.ini", "Window", "Top", "8"));
  EXPECT_EQ(test::ReadBytes(c / "Tools/Pelmora.INI"), "[Window]\r\nTop=8\r\n");
  ASSERT_TRUE(profile::WriteString("C:\\Tools\\Other.ini", "S", "k", "v"));
  EXPECT_TRUE(fs::exists(c / "Tools/Other.ini"));
}

TEST(ProfilePosix, AnsiFilesInTheCodePageOfThePrefix) {
  test::TestPrefix prefix;
  prefix.SetCodePage("932");
  TempDir dir;
  const std::string path = dir / "MailBox.ini";
  // "[ゾ]" ends in 0x5D 0x5D: the name's second byte is a "]"; "表" and "ソ" end in 0x5C.
  const std::string before = "[\x83\x5D]\r\nk=1\r\n[Account]\r\nName=\x95\x5C\x83\x5C\r\n";
  test::WriteBytes(path, before);
  EXPECT_EQ(profile::ReadString(path, "ゾ", "k", ""), "1");
  EXPECT_EQ(profile::ReadString(path, "Account", "Name", ""), "表ソ");
  ASSERT_TRUE(profile::WriteString(path, "Account", "Name", "山田€"));  // no € in CP932
  EXPECT_EQ(test::ReadBytes(path), "[\x83\x5D]\r\nk=1\r\n[Account]\r\nName=\x8E\x52\x93\x63?\r\n");
}

// A file that ends in a piece cut off by its end (a lone lead byte, a short UTF-8 sequence that
// takes the rest): text appended after it would change how it reads, so it is written as what it
// reads as, and the appended section stays a line of its own (the fuzzer's findings).
TEST(ProfilePosix, AppendingAfterACutOffPieceKeepsWhatTheFileReads) {
  const struct {
    const char* codePage;
    std::string before;
    std::string after;
  } cases[] = {
      {"932", "[A]\rk=\x92", "[A]\rk=\x81\x45\r[B]\rn=v\r"},
      {"65001", "[A]\rk=\x92\xE1]", "[A]\rk=\x92\xEF\xBF\xBD\r[B]\rn=v\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    test::TestPrefix prefix;
    prefix.SetCodePage(c.codePage);
    TempDir dir;
    const std::string path = dir / "MailBox.ini";
    test::WriteBytes(path, c.before);
    const std::string old = profile::ReadString(path, "A", "k", "");
    ASSERT_TRUE(profile::WriteString(path, "B", "n", "v"));
    EXPECT_EQ(test::ReadBytes(path), c.after);
    EXPECT_EQ(profile::ReadString(path, "B", "n", ""), "v");
    EXPECT_EQ(profile::ReadString(path, "A", "k", ""), old);
  }
}

TEST(ProfilePosix, ANewFileIsWrittenAndReadInTheAnsiCodePage) {
  const struct {
    const char* codePage;
    const char* value;
    std::string bytes;
  } cases[] = {
      {"932", "±山田", "\x81\x7D\x8E\x52\x93\x63"},
      {"1252", "±é", "\xB1\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    test::TestPrefix prefix;
    prefix.SetCodePage(c.codePage);
    TempDir dir;
    const std::string path = dir / "new.ini";
    ASSERT_TRUE(profile::WriteString(path, "Account", "Name", c.value));
    EXPECT_EQ(test::ReadBytes(path), "[Account]\r\nName=" + c.bytes + "\r\n");
    EXPECT_EQ(profile::ReadString(path, "Account", "Name", ""), c.value);
  }
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The reader decodes and parses a text a part at a time, keeping of each line only the first units
// of its names and value: at every encoding and in parts of any size, it answers as the whole text
// decoded first does. The cases sit at the edges of what it keeps (long names, long values, far
// marks, a NUL, a cut surrogate pair) and of where it stops.
TEST(ProfilePosix, ReadInPartsAnswersAsTheWholeText) {
  using namespace std::string_literals;
  const std::string blanks = Repeat(" \t", 3000);
  const struct {
    const char* what;
    std::string text;  // UTF-8; encoded in each encoding below that holds it
    const char* key;
    std::string expected;
  } cases[] = {
      {"the section last", "[Other]\r\n" + Repeat("x=é\r\n", 3000) + "[Account]\r\nName=Ünal\r\n",
       "Name", "Ünal"},
      {"names longer than the wanted ones",
       "[Accountant]\r\nName=1\r\n[Account]\r\nNamely=2\r\nName=3\r\n", "Name", "3"},
      {"a header's name runs to its last ]",
       "[Account]" + blanks + "]\r\nName=1\r\n[Account]\r\nName=é\r\n", "Name", "é"},
      {"long blanks around names and a value",
       "[" + blanks + "Account" + blanks + "]\r\n" + blanks + "Name" + blanks + "=" + blanks +
           "v é" + blanks + "\r\n",
       "Name", "v é"},
      {"a NUL ends names and a value", "[Account\0x]\r\nName\0y=ab\0cdé\r\n"s, "Name", "ab"},
      {"a long value is cut", "[Account]\r\nName=" + Repeat("é", 3000) + "\r\n", "Name",
       Repeat("é", 2047)},
      {"a long quoted value", "[Account]\r\nName=\"" + Repeat("日", 3000) + "\"  \r\n", "Name",
       Repeat("日", 2047)},
      {"a long quoted value whose quote a NUL ends",
       "[Account]\r\nName=\"" + Repeat("é", 3000) + "\"\0\"x\r\n"s, "Name", Repeat("é", 2047)},
      {"a long value with its quote after a NUL",
       "[Account]\r\nName=\"" + Repeat("é", 3000) + "\0\"\r\n"s, "Name", "\"" + Repeat("é", 2046)},
      {"a value cut inside a surrogate pair", "[Account]\r\nName=" + Repeat("📮", 1500), "Name",
       Repeat("📮", 1023) + "\uFFFD"},
      {"a huge line before the key", "[Account]\r\nx=" + Repeat("é", 100000) + "\r\n\rName=v\n",
       "Name", "v"},
      {"a line without ] in the section is an entry", "[Account]\r\n[Na=é\r\n", "[Na", "é"},
      {"the section ends at the next header",
       "[Account]\r\nx=é\r\n[Other]\r\n[Account]\r\nName=2\r\n", "Name", "(none)"},
      {"the first key wins without a value", "[Account]\r\nName\r\nName=é", "Name", "(none)"},
      {"the last line without a break", "[Account]\r\nName=é", "Name", "é"},
  };
  const auto utf16 = [](std::string_view utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : text::ToUtf16(utf8)) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out += little ? lo : hi;
      out += little ? hi : lo;
    }
    return out;
  };
  test::TestPrefix prefix;
  for (const char* codePage : {"932", "1252", "65001"}) {
    prefix.SetCodePage(codePage);
    posix::AnsiConverter ansi;
    for (const auto& c : cases) {
      std::vector<std::pair<std::string, std::string>> files = {
          {"UTF-8 with its mark", "\xEF\xBB\xBF" + c.text},
          {"UTF-16LE", utf16(c.text, true)},
          {"UTF-16BE", utf16(c.text, false)},
      };
      // In the ANSI code page when it holds the text.
      if (const std::string bytes = ansi.Encode(c.text); ansi.Decode(bytes) == c.text) {
        files.emplace_back(std::string("code page ") + codePage, bytes);
      }
      for (const auto& [encoding, bytes] : files) {
        for (const std::size_t part : {1, 2, 3, 7, 0}) {
          SCOPED_TRACE(std::string(c.what) + ", " + encoding + ", parts of " +
                       std::to_string(part) + ", ANSI code page " + codePage);
          EXPECT_EQ(profile::ReadFromBytes(bytes, "Account", c.key, "(none)", part), c.expected);
        }
        EXPECT_EQ(profile::ReadFromWholeText(bytes, "Account", c.key, "(none)"), c.expected);
      }
    }
  }
}

// Where a code page 932 lead byte takes a break or a "]", the line goes on in parts as in the
// whole text.
TEST(ProfilePosix, ReadInPartsKeepsTheLeadBytesOfCodePage932) {
  test::TestPrefix prefix;
  prefix.SetCodePage("932");
  const struct {
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"[Account]\r\nName=\x83\r\nx=1\r\n", "\xE3\x83\xBB"},           // U+30FB, with the CR
      {"[\x83]\r\nName=1\r\n[Account]\r\nName=2\r\n", "2"},            // "[ゾ": no header
      {"[Account]\r\nName=\x83\n[Other]\r\n", "\xE3\x83\xBB[Other]"},  // the LF taken too
      {"[Account]\r\nName=\x95\x5C\x83", "\xE8\xA1\xA8\xE3\x83\xBB"},  // a lone lead byte last
  };
  for (const auto& c : cases) {
    for (const std::size_t part : {1, 2, 0}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + ", parts of " + std::to_string(part));
      EXPECT_EQ(profile::ReadFromBytes(c.bytes, "Account", "Name", "(none)", part), c.expected);
      EXPECT_EQ(profile::ReadFromWholeText(c.bytes, "Account", "Name", "(none)"), c.expected);
    }
  }
}

}  // namespace
}  // namespace pelmora
