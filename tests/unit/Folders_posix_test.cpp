// The POSIX walks on trees only POSIX tests can make: links, loops, unreadable and deep folders.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/Folders.h"
#include "scan/Counts.h"

namespace pelmora::test {
namespace {

using folders::Measure;

struct Totals {
  std::uint64_t folders, files, bytes;
  bool operator==(const Totals&) const = default;
};

Totals WalkAll(const std::string& path) {
  Totals t{};
  EXPECT_TRUE(folders::Walk(path, Measure::kFolders, t.folders));
  EXPECT_TRUE(folders::Walk(path, Measure::kFiles, t.files));
  EXPECT_TRUE(folders::Walk(path, Measure::kBytes, t.bytes));
  return t;
}

void PrintTo(const Totals& t, std::ostream* os) {
  *os << "{" << t.folders << " folders, " << t.files << " files, " << t.bytes << " bytes}";
}

// Links to folders are entered; one that leads back up the way it came is counted, not entered.
TEST(FoldersWalk, LinksAreEnteredAndLoopsCountedOnce) {
  TempDir tmp;
  const fs::path box = tmp.Path() / "box";
  fs::create_directories(box / "A");
  WriteBytes(box / "A" / "f.eml", "12345");
  fs::create_directory_symlink("..", box / "A" / "up");   // back to box
  fs::create_directory_symlink(".", box / "A" / "self");  // A itself
  fs::create_directory_symlink("A", box / "L");           // A again, by another name
  fs::create_symlink("A/f.eml", box / "file-link");       // a file: its target's size
  fs::create_symlink("nowhere", box / "broken");          // a file of no size
  // box: A, A/up, A/self, L, L/up, L/self are folders; f.eml twice, file-link, broken are files.
  EXPECT_EQ(WalkAll(Utf8(box)), (Totals{6, 4, 15}));
}

TEST(FoldersWalk, ALinkToAnAncestorOfTheStartIsEnteredOnceThenStops) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "data" / "box");
  WriteBytes(tmp.Path() / "data" / "top.eml", "1");
  fs::create_directory_symlink("..", tmp.Path() / "data" / "box" / "parent");
  // box/parent is data: it holds top.eml and box, whose "parent" is on the way down already.
  EXPECT_EQ(WalkAll(Utf8(tmp.Path() / "data" / "box")), (Totals{3, 1, 1}));
}

TEST(FoldersWalk, DeepTreesNeedNoRecursion) {
  TempDir tmp;
  const int depth = 300;  // far deeper than the walk keeps folders open
  int fd = open(tmp.Path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  const int file = openat(fd, "bottom.eml", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(file, "xyz", 3), 3);
  close(file);
  close(fd);
  EXPECT_EQ(WalkAll(Utf8(tmp.Path())), (Totals{depth, 1, 3}));
}

TEST(FoldersWalk, AFolderThatCannotBeListedCountsNothingBelowIt) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box" / "locked" / "inner");
  WriteBytes(tmp.Path() / "box" / "locked" / "hidden.eml", "abc");
  WriteBytes(tmp.Path() / "box" / "open.eml", "de");
  fs::permissions(tmp.Path() / "box" / "locked", fs::perms::none);
  const std::string box = Utf8(tmp.Path() / "box");
  const std::string inner = Utf8(tmp.Path() / "box" / "locked" / "inner");

  // root passes any permission: the walk runs in a child without privileges.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(2);
    std::uint64_t result[5] = {};
    folders::Walk(box, Measure::kFolders, result[0]);
    folders::Walk(box, Measure::kFiles, result[1]);
    folders::Walk(box, Measure::kBytes, result[2]);
    result[3] = folders::Probe(inner) == folders::PathKind::kUnknown;
    // The checks let a folder pass that the system will not tell about; it counts nothing.
    try {
      result[4] = CountFiles(inner) + 1;
    } catch (...) {
    }
    const bool ok = write(pipe_fds[1], result, sizeof result) == sizeof result;
    _exit(ok ? 0 : 3);
  }
  close(pipe_fds[1]);
  std::uint64_t result[5] = {9, 9, 9, 9, 9};
  const ssize_t n = read(pipe_fds[0], result, sizeof result);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof result));
  EXPECT_EQ(result[0], 1u);  // locked itself
  EXPECT_EQ(result[1], 1u);  // open.eml
  EXPECT_EQ(result[2], 2u);
  EXPECT_EQ(result[3], 1u);
  EXPECT_EQ(result[4], 1u);  // no error, zero files
}

TEST(FoldersWalk, AStartThatCannotBeListedIsReported) {
  TempDir tmp;
  WriteBytes(tmp.Path() / "file", "x");
  std::uint64_t total = 7;
  EXPECT_FALSE(folders::Walk(Utf8(tmp.Path() / "missing"), Measure::kFiles, total));
  EXPECT_EQ(total, 0u);
  EXPECT_FALSE(folders::Walk(Utf8(tmp.Path() / "file"), Measure::kBytes, total));
}

TEST(FoldersProbe, TellsFoldersFilesAndBrokenLinksApart) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "dir");
  WriteBytes(tmp.Path() / "file", "x");
  fs::create_directory_symlink("dir", tmp.Path() / "dir-link");
  fs::create_symlink("gone", tmp.Path() / "broken");
  using folders::PathKind;
  EXPECT_EQ(folders::Probe(Utf8(tmp.Path() / "dir")), PathKind::kFolder);
  EXPECT_EQ(folders::Probe(Utf8(tmp.Path() / "dir-link")), PathKind::kFolder);
  EXPECT_EQ(folders::Probe(Utf8(tmp.Path() / "file")), PathKind::kFile);
  EXPECT_EQ(folders::Probe(Utf8(tmp.Path() / "broken")), PathKind::kMissing);
  EXPECT_EQ(folders::Probe(Utf8(tmp.Path() / "file" / "below")), PathKind::kMissing);
  EXPECT_EQ(folders::Probe(Utf8(tmp.Path() / "none")), PathKind::kMissing);
}

TEST(FoldersAbsolutePath, FoldsStepsTheWindowsWayOrTheHostWay) {
  char* cwd = getcwd(nullptr, 0);
  const std::string here = cwd;
  free(cwd);
  struct Case {
    std::string path, absolute;
  } cases[] = {
      {"C:\\Mail\\Inbox", "C:\\Mail\\Inbox"},
      {"C:\\Mail\\..\\Data\\.\\Folder.lst", "C:\\Data\\Folder.lst"},
      {"C:/Mail//Inbox/", "C:\\Mail\\Inbox\\"},
      {"c:\\..\\..", "c:\\"},
      {"C:Mail", "C:\\Mail"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
      {"\\Mail\\x", "\\Mail\\x"},
      {"/tmp/data/../box/", "/tmp/box/"},
      {"/", "/"},
      {"rel/x", here + "/rel/x"},
      {"", here},
  };
  for (const Case& c : cases) {
    std::string absolute, error;
    EXPECT_TRUE(folders::AbsolutePath(c.path, absolute, error)) << c.path;
    EXPECT_EQ(absolute, c.absolute) << c.path;
  }
}

}  // namespace
}  // namespace pelmora::test
