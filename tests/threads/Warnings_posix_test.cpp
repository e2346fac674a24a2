// The census's warnings as walks give them: from the walker and its helpers, several at once.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "cli/Warnings.h"
#include "fixtures/GhostEntries_posix.h"
#include "fixtures/TempDir.h"
#include "fixtures/ThreadHelpers.h"
#include "platform/posix/Listing_posix.h"

namespace pelmora::test {
namespace {

constexpr int kFolders = 12, kGhosts = 40;

// Every folder's listing names, after its own entries, kGhosts files that are gone before their
// sizes are read: each folder's walker, on whichever thread, has that many to tell.
std::mutex ghostedMutex;
std::set<ino_t> ghosted;  // ghostedMutex: the folders whose listing has named its ghosts

ssize_t ListWithGhosts(int fd, void* buffer, std::size_t bytes) {
  const ssize_t n = getdents64(fd, buffer, bytes);
  struct stat st;
  if (n != 0 || fstat(fd, &st) != 0) return n;
  {
    const std::lock_guard lock(ghostedMutex);
    if (!ghosted.insert(st.st_ino).second) return n;
  }
  return test::WriteGhostEntries(buffer, kGhosts);
}

// Helpers walk the subfolders and tell the census's warnings what they cannot read at the same
// time: every path is named once, and none is lost.
TEST(Warnings, TakeWhatManyWalkersTellAtOnce) {
  TempDir tmp;
  for (int i = 0; i < kFolders; ++i) {
    for (int j = 0; j < 3; ++j)
      fs::create_directories(tmp.Path() / "box" / std::to_string(i) / std::to_string(j));
  }
  census::Warnings warnings;
  folders::listing::g_readEntries = ListWithGhosts;
  ThreadHelpers helpers(6);
  folders::Totals totals;
  const bool listed = folders::Walk(tmp / "box", true, totals, &helpers);
  // A second walk meets the same paths again, as the size walk does after the counts.
  {
    const std::lock_guard lock(ghostedMutex);
    ghosted.clear();
  }
  folders::Walk(tmp / "box", true, totals, &helpers);
  folders::listing::g_readEntries = getdents64;
  EXPECT_TRUE(listed);
  EXPECT_GT(helpers.taken(), 1);
  EXPECT_TRUE(warnings.Any());
  // Ghosts in box, in each of its folders and in each of theirs.
  EXPECT_EQ(warnings.Take().size(), static_cast<std::size_t>(kGhosts * (1 + kFolders * 4)));
}

}  // namespace
}  // namespace pelmora::test
