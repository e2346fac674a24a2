// A link to "/" inside a mailbox: the walk goes through the whole system, enters no pseudo file
// system (proc, sysfs: no user data, some without end), and cuts the link back to "/" that it
// meets again on the way down. Run in a mount namespace of its own in which every other top-level
// folder is an empty file system, so that the whole system is small and its counts are known.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Walk.h"

namespace pelmora::test {
namespace {

constexpr int kSkipped = 77;

bool WriteText(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// A mount namespace of our own: directly as root, else inside a user namespace where we are root.
bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool IsPseudo(const std::string& name) {
  return name == "proc" || name == "sys";
}

// In the child: shrinks the system, walks the link, and says by its exit status what it found.
int WalkTheRootLink() {
  if (!OwnMountNamespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return kSkipped;
  }
  DIR* root = opendir("/");
  if (!root) return 2;
  std::uint64_t folders = 0, files = 0;  // what "/" holds once shrunk
  while (const dirent* entry = readdir(root)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !IsPseudo(name) &&
        mount("none", path.c_str(), "tmpfs", 0, "size=1m") != 0) {
      std::fprintf(stderr, "cannot mount over %s: %s\n", path.c_str(), std::strerror(errno));
      return kSkipped;
    }
    // Links at the top (bin -> usr/bin) now lead into empty folders or nowhere.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      ++folders;
    } else {
      ++files;
    }
  }
  closedir(root);
  if (mkdir("/tmp/box", 0700) != 0 || symlink("/", "/tmp/box/root") != 0) return 2;

  std::uint64_t folderCount = 0, fileCount = 0;
  if (!folders::Walk("/tmp/box", folders::Measure::kFolders, folderCount) ||
      !folders::Walk("/tmp/box", folders::Measure::kFiles, fileCount)) {
    return 3;
  }
  // box/root, everything at the top of "/", /tmp/box, and /tmp/box/root again (counted, not
  // entered: "/" is on the way down).
  const std::uint64_t expectedFolders = 1 + folders + 2;
  if (folderCount != expectedFolders || fileCount != files) {
    std::fprintf(stderr, "folders %llu (expected %llu), files %llu (expected %llu)\n",
                 static_cast<unsigned long long>(folderCount),
                 static_cast<unsigned long long>(expectedFolders),
                 static_cast<unsigned long long>(fileCount),
                 static_cast<unsigned long long>(files));
    return 1;
  }
  return 0;
}

TEST(RootLink, IsWalkedWithoutPseudoFileSystemsOrTheWayBackUp) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(120);  // a walk into /proc would not end: the watchdog ends it
    _exit(WalkTheRootLink());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "no mount namespace for us here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace pelmora::test
