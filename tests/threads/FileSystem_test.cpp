#include "workers/FileSystem.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/Errors.h"

namespace pelmora::test {
namespace {

// A tree with files at several depths, one hidden, and an empty folder.
void MakeTree(const fs::path& root) {
  fs::create_directories(root / "a" / "b" / "c");
  fs::create_directories(root / "empty");
  WriteBytes(root / "top.eml", std::string(10, 'x'));
  WriteBytes(root / "a" / ".hidden", std::string(200, 'x'));
  WriteBytes(root / "a" / "b" / "c" / "deep.eml", std::string(3000, 'x'));
}

TEST(FileSystem, GetFolderNeedsAFolderAndSizeSumsEveryDepth) {
  TempDir tmp;
  MakeTree(tmp.Path() / "box");
  const auto service = CreateFileSystem();
  EXPECT_EQ(service->GetFolder(tmp / "box")->Size(), 3210);
  EXPECT_EQ(service->GetFolder(tmp / "box/a/b")->Size(), 3000);
  EXPECT_EQ(service->GetFolder(tmp / "box/empty")->Size(), 0);
  EXPECT_THROW(service->GetFolder(tmp / "box/top.eml"), Error);
  EXPECT_THROW(service->GetFolder(tmp / "missing"), Error);

  // A folder that goes away after GetFolder cannot be measured.
  const auto folder = service->GetFolder(tmp / "box/empty");
  fs::remove(tmp.Path() / "box" / "empty");
  EXPECT_THROW(folder->Size(), Error);
}

// Many workers on one service at once, more than it walks at a time: every size arrives.
TEST(FileSystem, ServesManyWorkersAtOnce) {
  TempDir tmp;
  MakeTree(tmp.Path() / "box");
  const auto service = CreateFileSystem();
  const int workers = 3 * 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  std::vector<std::int64_t> sizes(workers, -1);
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back([&, i] { sizes[i] = service->GetFolder(tmp / "box")->Size(); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < workers; ++i) EXPECT_EQ(sizes[i], 3210) << i;
}

}  // namespace
}  // namespace pelmora::test
