// The POSIX walks on trees only POSIX tests can make: links, loops, unreadable and deep folders.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/TempDir.h"
#include "fixtures/WalkTotals.h"
#include "platform/Folders.h"
#include "platform/Walk.h"
#include "platform/posix/Listing_posix.h"
#include "scan/Counts.h"

namespace pelmora::test {
namespace {

using folders::Measure;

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

// A tree `depth` levels deep, made and removed one step at a time (its paths pass the system's
// path limit): each level holds the next one and, with sides, kSides folders holding one file
// each, some of which a listing gives after the next level, so that the walk comes back to
// levels it closed on the way down.
class DeepTree {
 public:
  DeepTree(const fs::path& root, int depth, const std::string& name, bool sides)
      : root_(root), name_(name) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
      for (int side = 0; sides && side < kSides; ++side) {
        const std::string folder = Side(side);
        EXPECT_EQ(mkdirat(fd, folder.c_str(), 0755), 0);
        MakeFile(fd, (folder + "/f").c_str(), "x");
      }
      EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
      const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    MakeFile(fd, "bottom.eml", "xyz");
    close(fd);
  }
  // Moves the second level up in place of the first until none is left.
  ~DeepTree() {
    const int top = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    for (;;) {
      const int fd = openat(top, name_.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0) break;
      for (int side = 0; side < kSides; ++side) {
        unlinkat(fd, (Side(side) + "/f").c_str(), 0);
        unlinkat(fd, Side(side).c_str(), AT_REMOVEDIR);
      }
      unlinkat(fd, "bottom.eml", 0);
      const bool more = renameat(fd, name_.c_str(), top, "next") == 0;
      close(fd);
      unlinkat(top, name_.c_str(), AT_REMOVEDIR);
      if (!more || renameat(top, "next", top, name_.c_str()) != 0) break;
    }
    close(top);
  }

  static constexpr int kSides = 8;

 private:
  static std::string Side(int side) { return std::string(1, static_cast<char>('s' + side)); }
  static void MakeFile(int dir, const char* name, std::string_view bytes) {
    const int file = openat(dir, name, O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(file);
  }
  fs::path root_;
  std::string name_;
};

// Far deeper than the walk keeps folders open, and deeper than any path the system takes.
TEST(FoldersWalk, DeepTreesAreCountedExactly) {
  struct Case {
    int depth;
    std::size_t name;
    bool sides;
  } cases[] = {
      {300, 1, false},
      {5000, 1, false},
      {40, 200, false},
      {40, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " levels of " << c.name << " characters");
    TempDir tmp;
    const DeepTree tree(tmp.Path(), c.depth, std::string(c.name, 'd'), c.sides);
    const auto levels = static_cast<std::uint64_t>(c.depth);
    const std::uint64_t sides = c.sides ? DeepTree::kSides : 0;
    EXPECT_EQ(WalkAll(Utf8(tmp.Path())),
              (Totals{levels * (1 + sides), levels * sides + 1, levels * sides + 3}));
  }
}

// Plays a system without openat2 for as long as it lives: the walk then stats each folder it
// opens to see where it crosses onto another device.
class WithoutOpenat2 {
 public:
  WithoutOpenat2() : old_(folders::listing::g_openSameMount) {
    folders::listing::g_openSameMount = [](int, const char*, int) {
      errno = ENOSYS;
      return -1;
    };
  }
  ~WithoutOpenat2() { folders::listing::g_openSameMount = old_; }
  WithoutOpenat2(const WithoutOpenat2&) = delete;
  WithoutOpenat2& operator=(const WithoutOpenat2&) = delete;

 private:
  int (*old_)(int, const char*, int);
};

// proc and sysfs hold no mail and can be endless: a link there is a folder, but not entered.
TEST(FoldersWalk, PseudoFileSystemsAreCountedNotEntered) {
  TempDir tmp;
  const fs::path box = tmp.Path() / "box";
  fs::create_directories(box / "inner");
  WriteBytes(box / "a.eml", "12345");
  fs::create_directory_symlink("/proc", box / "proc");
  fs::create_directory_symlink("/sys", box / "inner" / "sys");
  fs::create_directory_symlink("/proc/self", box / "self");
  const Totals expected{4, 1, 5};  // inner, proc, inner/sys, self; a.eml
  EXPECT_EQ(WalkAll(Utf8(box)), expected);
  const WithoutOpenat2 old;
  EXPECT_EQ(WalkAll(Utf8(box)), expected);
}

// What is neither file nor folder is asked about, never opened: a FIFO would wait for a writer.
TEST(FoldersWalk, SpecialFilesAndDanglingLinksAreFilesOfNoSize) {
  TempDir tmp;
  const fs::path box = tmp.Path() / "box";
  fs::create_directories(box);
  WriteBytes(box / "a.eml", "12345");
  ASSERT_EQ(mkfifo((box / "fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (box / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A device node of our own where the system lets us make one; else a link to one.
  if (mknod((box / "null").c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)
    fs::create_symlink("/dev/null", box / "null");
  fs::create_symlink("fifo", box / "fifo-link");
  fs::create_symlink("/dev/zero", box / "zero-link");
  fs::create_symlink("gone", box / "dangling");
  EXPECT_EQ(WalkAll(Utf8(box)), (Totals{0, 7, 5}));
  close(sock);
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
