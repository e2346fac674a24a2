#include "workers/Sub.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>

#include "platform/Errors.h"
#include "platform/Threads.h"
#include "workers/HandOver.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

// How many workers live, for WaitForWorkers. Never destroyed: workers may outlive main().
struct Live {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;       // guarded by mutex
  bool woken = false;  // guarded by mutex: a hand-over request has arrived
};

Live& TheLive() {
  static Live* const live = new Live;
  return *live;
}

void WorkerEnded() {
  Live& live = TheLive();
  {
    std::lock_guard lock(live.mutex);
    // WaitForWorkers, the only waiter, waits for the last worker; waking it for every other one
    // costs a system call and a turn of its loop each.
    if (--live.count != 0) return;
  }
  live.changed.notify_all();
}

}  // namespace

int LiveWorkers() {
  Live& live = TheLive();
  std::lock_guard lock(live.mutex);
  return live.count;
}

void WaitForWorkers(HandOver& handOver) {
  Live& live = TheLive();
  handOver.SetWake([&live] {
    {
      std::lock_guard lock(live.mutex);
      live.woken = true;
    }
    live.changed.notify_all();
  });
  for (;;) {
    handOver.ServePending();
    std::unique_lock lock(live.mutex);
    live.changed.wait(lock, [&live] { return live.count == 0 || live.woken; });
    if (live.count == 0) break;  // no worker left that could still ask for anything
    live.woken = false;
  }
  handOver.SetWake(nullptr);
}

TMyThread::TMyThread(std::int32_t N, std::string FolderName,
                     std::shared_ptr<IFileSystem3> FileSystem, LandingHandle landing, int scan,
                     std::optional<std::uint64_t> measured)
    : FN(N),
      FScan(scan),
      FFolderName(std::move(FolderName)),
      FSize(measured ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                           *measured, std::numeric_limits<std::int64_t>::max()))
                     : -1),
      FFileSystem(std::move(FileSystem)),
      FLanding(std::move(landing)) {}

void TMyThread::Create(std::int32_t N, const std::string& FolderName,
                       std::shared_ptr<IFileSystem3> FileSystem, LandingHandle landing, int scan,
                       std::optional<std::uint64_t> measured) {
  // Made before the worker: its first use allocates, and may fail, with nothing to release yet.
  Live& live = TheLive();
  // Another service may measure otherwise: then it is asked, whatever the scan found.
  if (FileSystem && !FileSystem->MeasuresAsTheScan()) measured.reset();
  // Every field is set before the body is queued, so the body always sees them.
  auto* worker =
      new TMyThread(N, FolderName, std::move(FileSystem), std::move(landing), scan, measured);
  {
    std::lock_guard lock(live.mutex);
    ++live.count;
  }
  if (worker->FSize >= 0) {
    // Nothing is left to measure: the body runs here, no thread is woken for it, and its size is
    // handed over like any other, so it still lands after the rows.
    Run(worker);
    return;
  }
  std::string error;
  bool started = false;
  try {
    started = Pool::Main().Submit([worker] { Run(worker); }, error);
  } catch (const std::bad_alloc&) {
    error = threads::OutOfMemoryText();
  }
  if (!started) {
    Release(worker);
    throw Error("スレッド作成エラー: " + error);
  }
}

void TMyThread::Run(TMyThread* worker) {
  try {
    worker->Execute();
    // The pool thread goes on with the next body; the main thread ends this one.
    HandOver::Main().Post([worker](bool served) {
      if (served) {
        try {
          worker->ShowSize();
        } catch (...) {
          // The worker ends as after a failed body: nothing is shown.
        }
      }
      Release(worker);
    });
  } catch (...) {
    // Why the body stopped goes with the worker: a failed worker shows nothing.
    Release(worker);
  }
}

void TMyThread::Release(TMyThread* worker) {
  delete worker;  // drops the worker's service and folder references
  WorkerEnded();
}

void TMyThread::Execute() {
  if (!FFileSystem) throw Error("ファイルシステムがありません");
  if (FSize >= 0) return;  // measured by the scan's walk a moment ago
  FFolderObject = FFileSystem->GetFolder(FFolderName);
  const std::uint64_t size = FFolderObject->Size();
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw Error("オーバーフローしました");
  FSize = static_cast<std::int64_t>(size);
}

void TMyThread::ShowSize() {
  // A census that has gone (the window was released) has cut its landing and takes no size.
  FLanding.Land(FScan, FN, FSize);
}

}  // namespace pelmora
