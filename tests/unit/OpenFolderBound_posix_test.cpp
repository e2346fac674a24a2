// The walk's bound on the folders it holds open, in a child process whose descriptor limit leaves
// room for that bound and no more: a chain deeper than the bound is still counted to its end.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/Walk.h"

namespace pelmora::test {
namespace {

// A walk holds at most 16 folders open, and opens one more before it closes the shallowest.
constexpr int kHeadroom = 17;
constexpr int kDepth = 40;

// In the child: fills every free descriptor below the highest one in use, so that new ones are
// numbered past it, and limits descriptors to those plus room for `room` more.
bool LimitDescriptorsTo(int room) {
  std::vector<int> open;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) open.push_back(fd);
  }
  closedir(dir);
  int highest = -1;
  for (const int fd : open) highest = std::max(highest, fd);
  for (int fd = 0; fd < highest; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && dup2(open.front(), fd) != fd) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(highest) + 1 + static_cast<rlim_t>(room);
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The folders a walk of path counts in a child limited to `room` new descriptors; -1 when the
// child could not be run or did not end within a minute.
int FoldersCountedWithRoomFor(const std::string& path, int room) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!LimitDescriptorsTo(room)) _exit(255);
    folders::Totals totals;
    const bool listed = folders::Walk(path, false, totals);
    _exit(listed && totals.folders < 255 ? static_cast<int>(totals.folders) : 254);
  }
  if (pid < 0) return -1;
  for (int waited = 0; waited < 60'000; ++waited) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) < 254 ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(OpenFolderBound, AChainDeeperThanTheBoundIsCountedWithinIt) {
  TempDir tmp;
  fs::path chain = tmp.Path() / "chain";
  fs::path deepest = chain;
  for (int i = 0; i < kDepth; ++i) deepest /= "d";
  fs::create_directories(deepest);
  EXPECT_EQ(FoldersCountedWithRoomFor(Utf8(chain), kHeadroom), kDepth);
  // One descriptor less and the deepest folders cannot be opened: the limit is the one in force.
  EXPECT_LT(FoldersCountedWithRoomFor(Utf8(chain), kHeadroom - 1), kDepth);
}

}  // namespace
}  // namespace pelmora::test
