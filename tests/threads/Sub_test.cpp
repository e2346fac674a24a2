#include "workers/Sub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/Errors.h"
#include "platform/Threads.h"
#include "scan/CountFormat.h"
#include "scan/MailBoxCensus.h"
#include "workers/HandOver.h"
#include "workers/Pool.h"

namespace pelmora {
namespace {

using test::TempDir;
using test::WriteBytes;

// A service whose folders have given sizes. Each Size waits for its turn, so that the test picks
// the order in which the workers finish.
class FakeFileSystem : public IFileSystem3 {
 public:
  struct Entry {
    std::uint64_t size;
    int turn;            // finishes when this turn comes; -1 at once
    bool fails = false;  // Size throws
  };
  explicit FakeFileSystem(std::map<std::string, Entry> folders, bool asTheScan = false)
      : folders_(std::move(folders)), asTheScan_(asTheScan) {}
  bool MeasuresAsTheScan() const override { return asTheScan_; }

  std::shared_ptr<IFolder> GetFolder(const std::string& path) override {
    const auto it = folders_.find(path);
    if (it == folders_.end()) throw Error("指定されたパスが見つかりません");
    return std::make_shared<Folder>(*this, it->second);
  }

  // Lets the folders finish in turn order; before each next turn, waits until `landed` says the
  // previous size has been written (the main thread serves hand-overs meanwhile).
  void Play(int turns, const std::atomic<int>* landed = nullptr) {
    for (int t = 0; t < turns; ++t) {
      {
        std::lock_guard lock(mutex_);
        turn_ = t;
      }
      changed_.notify_all();
      while (landed && landed->load() <= t)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  class Folder : public IFolder {
   public:
    Folder(FakeFileSystem& fs, Entry entry) : fs_(fs), entry_(std::move(entry)) {}
    std::uint64_t Size() override {
      if (entry_.turn >= 0) {
        std::unique_lock lock(fs_.mutex_);
        fs_.changed_.wait(lock, [&] { return fs_.turn_ >= entry_.turn; });
      }
      if (entry_.fails) throw Error("サイズが分かりません");
      return entry_.size;
    }

   private:
    FakeFileSystem& fs_;
    Entry entry_;
  };

  const std::map<std::string, Entry> folders_;
  const bool asTheScan_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int turn_ = -1;
};

// The rows as ShowSize reaches them: a census of `rows` rows of four cells (three in `shortRow`)
// whose latest scan is `scan`; notes each size that lands. Main thread only.
class FakeList : public CensusHost, public RowView {
 public:
  explicit FakeList(int rows, int scan = 1, int shortRow = -1) {
    RowModel& model = census_.Rows();
    for (int row = 0; row < rows; ++row) {
      model.Append("");
      for (int i = 0; i < (row == shortRow ? 3 : kSubItemCount); ++i) model.AppendSubItem("");
    }
    for (int i = 0; i < scan; ++i) census_.BeginScan();
    model.SetView(this);
  }
  ~FakeList() override { census_.Rows().SetView(nullptr); }

  const LandingHandle& Landing() const { return census_.Landing(); }
  std::string Size(int row) const { return census_.Rows().SubItem(row, kSizeItem); }
  int SubItems(int row) const { return census_.Rows().SubItemCount(row); }

  void SetStatus(const std::string&) override {}
  void RepaintStatus() override {}
  void RepaintList() override {}
  bool ProcessMessages() override { return true; }
  bool WaitForMessages() override { return HandOver::Main().ServeOrWait() >= 0; }
  bool DebugSwitch() override { return false; }
  void RowsCleared() override {}
  void RowAppended(int) override {}
  void CellChanged(int row, int) override {
    order.push_back(row);
    ++landed;
  }

  std::vector<int> order;      // rows in the order their sizes landed
  std::atomic<int> landed{0};  // read by other threads

 private:
  MailBoxCensus census_{*this};
};

void WaitForAll() {
  WaitForWorkers(HandOver::Main());
}

TEST(TMyThread, SizesLandInTheirRowsInWhateverOrderTheyFinish) {
  // Each body waits for its turn, the last one's first: all four must be running at once.
  if (Pool::Main().Limit() < 4) GTEST_SKIP() << "needs four pool threads (two cores)";
  auto fs = std::make_shared<FakeFileSystem>(std::map<std::string, FakeFileSystem::Entry>{
      {"D\\a", {std::uint64_t{0}, 3}},
      {"D\\b", {std::uint64_t{999}, 2}},
      {"D\\c", {1000, 1}},
      {"D\\d", {1234567, 0}},
  });
  FakeList list(4);
  const char* folders[] = {"D\\a", "D\\b", "D\\c", "D\\d"};
  for (int i = 0; i < 4; ++i) TMyThread::Create(i, folders[i], fs, list.Landing(), 1);
  std::thread player([&] { fs->Play(4, &list.landed); });
  WaitForAll();
  player.join();
  EXPECT_EQ(list.order, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(list.Size(0), "0");
  EXPECT_EQ(list.Size(1), "999");
  EXPECT_EQ(list.Size(2), "1,000");
  EXPECT_EQ(list.Size(3), "1,234,567");
  EXPECT_EQ(LiveWorkers(), 0);
}

TEST(TMyThread, FailuresLeaveTheirCellEmptyAndOthersFill) {
  auto fs = std::make_shared<FakeFileSystem>(std::map<std::string, FakeFileSystem::Entry>{
      {"ok", {5, -1}},
      {"limit", {922'337'203'685'477, -1}},
      {"over", {922'337'203'685'478, -1}},
      {"fails", {0, -1, true}},
      {"top", {std::uint64_t{1} << 63, -1}},
      {"huge", {~std::uint64_t{0}, -1}},
  });
  FakeList list(7);
  const char* folders[] = {"ok", "missing", "limit", "over", "fails", "top", "huge"};
  for (int i = 0; i < 7; ++i) TMyThread::Create(i, folders[i], fs, list.Landing(), 1);
  WaitForAll();
  EXPECT_EQ(list.Size(0), "5");
  EXPECT_EQ(list.Size(1), "");
  EXPECT_EQ(list.Size(2), "922,337,203,685,477");
  for (int row = 3; row < 7; ++row) EXPECT_EQ(list.Size(row), "") << row;
}

TEST(TMyThread, NoServiceLeavesTheCellEmpty) {
  FakeList list(1);
  TMyThread::Create(0, "anything", nullptr, list.Landing(), 1);
  WaitForAll();
  EXPECT_EQ(list.Size(0), "");
  EXPECT_TRUE(list.order.empty());
}

// A size the scan's walk measured is the worker's own, shown without asking a service that
// measures as the scan does; any other service is asked, and without one nothing is shown.
TEST(TMyThread, AMeasuredSizeIsShownWithoutWalkingAgain) {
  const std::map<std::string, FakeFileSystem::Entry> folders{{"f", {7, -1}}};
  auto same = std::make_shared<FakeFileSystem>(folders, /*asTheScan=*/true);
  auto other = std::make_shared<FakeFileSystem>(folders);
  FakeList list(7);
  TMyThread::Create(0, "f", same, list.Landing(), 1, 42);
  TMyThread::Create(1, "missing", same, list.Landing(), 1, 5);
  TMyThread::Create(2, "f", nullptr, list.Landing(), 1, 9);
  TMyThread::Create(3, "f", same, list.Landing(), 1, std::nullopt);
  TMyThread::Create(4, "f", same, list.Landing(), 1, std::uint64_t{1} << 63);
  TMyThread::Create(5, "f", other, list.Landing(), 1, 42);
  TMyThread::Create(6, "missing", other, list.Landing(), 1, 5);
  WaitForAll();
  EXPECT_EQ(list.Size(0), "42");
  EXPECT_EQ(list.Size(1), "5");
  EXPECT_EQ(list.Size(2), "");
  EXPECT_EQ(list.Size(3), "7");
  EXPECT_EQ(list.Size(4), "");  // beyond what a size cell shows, as from the service
  EXPECT_EQ(list.Size(5), "7");
  EXPECT_EQ(list.Size(6), "");
}

TEST(TMyThread, ResultsForRowsThatAreGoneOrIncompleteAreDropped) {
  auto fs = std::make_shared<FakeFileSystem>(
      std::map<std::string, FakeFileSystem::Entry>{{"f", {7, -1}}});
  FakeList list(2, 1, /*shortRow=*/1);  // a row that has no size cell
  TMyThread::Create(5, "f", fs, list.Landing(),
                    1);  // a Refresh left fewer rows than this worker's position
  TMyThread::Create(-1, "f", fs, list.Landing(), 1);
  TMyThread::Create(1, "f", fs, list.Landing(), 1);
  WaitForAll();
  EXPECT_TRUE(list.order.empty());
  EXPECT_EQ(list.SubItems(1), 3);
}

TEST(TMyThread, AnEarlierScansSizeNeverLandsInANewerScansRow) {
  auto fs = std::make_shared<FakeFileSystem>(std::map<std::string, FakeFileSystem::Entry>{
      {"old", {std::uint64_t{1}, -1}}, {"new", {std::uint64_t{2}, -1}}});
  FakeList list(1, /*scan=*/2);
  TMyThread::Create(0, "old", fs, list.Landing(), 1);
  TMyThread::Create(0, "new", fs, list.Landing(), 2);
  WaitForAll();
  EXPECT_EQ(list.Size(0), "2");
  EXPECT_EQ(list.order, (std::vector<int>{0}));
}

// The window is released while its workers still measure: their sizes reach no census, and no
// worker touches the census that has gone.
TEST(TMyThread, ASizeForACensusThatHasGoneLandsNowhere) {
  auto fs = std::make_shared<FakeFileSystem>(
      std::map<std::string, FakeFileSystem::Entry>{{"f", {std::uint64_t{7}, 0}}});
  LandingHandle landing;
  {
    FakeList list(1);
    landing = list.Landing();
    TMyThread::Create(0, "f", fs, list.Landing(), 1);
  }
  EXPECT_TRUE(landing.IsCut());
  fs->Play(1);
  WaitForAll();
  EXPECT_EQ(LiveWorkers(), 0);
}

TEST(TMyThread, AClosedHandOverLetsWorkersEndWithoutWritingAnything) {
  auto fs = std::make_shared<FakeFileSystem>(
      std::map<std::string, FakeFileSystem::Entry>{{"f", {std::uint64_t{7}, 0}}});
  FakeList list(1);
  TMyThread::Create(0, "f", fs, list.Landing(), 1);
  HandOver::Main().Close();  // the main loop has ended
  fs->Play(1);
  WaitForAll();
  HandOver::Main().Reopen();
  EXPECT_TRUE(list.order.empty());
  EXPECT_EQ(LiveWorkers(), 0);
}

TEST(TMyThread, TheWorkerHoldsItsOwnReferenceToTheService) {
  std::weak_ptr<FakeFileSystem> watch;
  {
    auto fs = std::make_shared<FakeFileSystem>(
        std::map<std::string, FakeFileSystem::Entry>{{"f", {std::uint64_t{3}, 0}}});
    watch = fs;
    FakeList list(1);
    TMyThread::Create(0, "f", fs, list.Landing(), 1);
    fs.reset();  // the window lets go first
    EXPECT_FALSE(watch.expired());
    watch.lock()->Play(1);
    WaitForAll();
    EXPECT_EQ(list.Size(0), "3");
  }
  EXPECT_TRUE(watch.expired());  // the last worker released it
}

// Creating a worker fails when the pool cannot take its body: the thread-creation error with the
// system's text, and nothing of the worker left behind (a leaked count would keep WaitForWorkers
// waiting for ever).
TEST(TMyThread, ACreationFailureReportsTheSystemsTextAndLeavesNoWorkerBehind) {
  using threads::testing::Fault;
  const struct {
    Fault how;
    std::string text;
  } cases[] = {{Fault::kRefused, threads::NoMoreThreadsText()},
               {Fault::kOutOfMemory, threads::OutOfMemoryText()}};
  auto fs = std::make_shared<FakeFileSystem>(
      std::map<std::string, FakeFileSystem::Entry>{{"f", {7, -1}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FakeList list(2);
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1, c.how);
    try {
      TMyThread::Create(0, "f", fs, list.Landing(), 1);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), "スレッド作成エラー: " + c.text);
    }
    EXPECT_EQ(LiveWorkers(), 0);
    TMyThread::Create(1, "f", fs, list.Landing(), 1);  // the next one runs as usual
    WaitForAll();
    EXPECT_EQ(list.Size(0), "");
    EXPECT_EQ(list.Size(1), "7");
  }
}

// Bodies hand their sizes over without keeping a pool thread: many more workers than the pool has
// threads all finish measuring while nobody serves the hand-over. Each stays alive until its size
// has been written on the main thread, and the sizes land in the order they arrived.
TEST(TMyThread, BodiesDoNotHoldAThreadWhileTheirSizeWaitsForTheMainThread) {
  const int workers = 3 * Pool::Main().Limit() + 1;
  std::map<std::string, FakeFileSystem::Entry> folders;
  for (int i = 0; i < workers; ++i)
    folders[std::to_string(i)] = {static_cast<std::uint64_t>(i), -1};
  auto fs = std::make_shared<FakeFileSystem>(std::move(folders));
  FakeList list(workers);
  HandOver::Main().SetWake([] {});
  for (int i = 0; i < workers; ++i) TMyThread::Create(i, std::to_string(i), fs, list.Landing(), 1);
  // The loop is woken once for them all; the queue tells when every size waits.
  while (HandOver::Main().Waiting() < workers)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(LiveWorkers(), workers);  // measured, not yet released
  EXPECT_TRUE(list.order.empty());
  EXPECT_EQ(HandOver::Main().ServePending(), workers);
  EXPECT_EQ(LiveWorkers(), 0);
  HandOver::Main().SetWake(nullptr);
  ASSERT_EQ(list.order.size(), static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) EXPECT_EQ(list.Size(i), std::to_string(i)) << i;
  EXPECT_LE(Pool::Main().Threads(), Pool::Main().Limit());
}

// A size walk with the real service of a mailbox that holds most of the files: exact, whether the
// walk lends subtrees to idle pool threads or not.
TEST(TMyThread, OneLargeMailBoxAmongSmallOnesIsMeasuredExactly) {
  TempDir tmp;
  std::int64_t bigSize = 0;
  for (int folder = 0; folder < 40; ++folder) {
    const test::fs::path sub = tmp.Path() / "big" / (std::to_string(folder) + ".d") / "sub";
    test::fs::create_directories(sub);
    for (int file = 0; file < 25; ++file) {
      const std::string bytes(static_cast<std::size_t>(folder * 25 + file), 'x');
      WriteBytes(sub / (std::to_string(file) + ".eml"), bytes);
      bigSize += static_cast<std::int64_t>(bytes.size());
    }
  }
  for (int i = 0; i < 8; ++i) {
    test::fs::create_directories(tmp.Path() / (std::to_string(i) + ".small"));
    WriteBytes(tmp.Path() / (std::to_string(i) + ".small") / "1.eml", "abc");
  }
  const auto fs = CreateFileSystem();
  FakeList list(9);
  TMyThread::Create(0, tmp / "big", fs, list.Landing(), 1);
  for (int i = 0; i < 8; ++i)
    TMyThread::Create(i + 1, tmp / (std::to_string(i) + ".small"), fs, list.Landing(), 1);
  WaitForAll();
  EXPECT_EQ(list.Size(0), *FormatCount(bigSize));
  for (int i = 1; i < 9; ++i) EXPECT_EQ(list.Size(i), "3") << i;
}

}  // namespace
}  // namespace pelmora
