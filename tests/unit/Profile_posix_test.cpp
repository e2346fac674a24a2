// What the Linux profile layer adds to the shared table: file modes, links, the read-only rule,
// Windows paths through the prefix, and ANSI files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "AsNobody_posix.h"
#include "TestPrefix.h"
#include "platform/Profile.h"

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

}  // namespace
}  // namespace pelmora
