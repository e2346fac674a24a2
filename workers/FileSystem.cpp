// Our file-system service: GetFolder checks that the folder exists, Size walks it.
#include "workers/FileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Walk.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

const char* const kNotFound = "指定されたパスが見つかりません";

// How many size walks may run at once. More than two per core only compete for the same cores
// and disk, and every walk holds folders open. The pool already bounds the workers' calls; the
// service may also be called from any other thread.
std::ptrdiff_t WalkSlots() {
  return std::max<std::ptrdiff_t>(
      2, 2 * static_cast<std::ptrdiff_t>(std::thread::hardware_concurrency()));
}

// Shared by the service and its folder objects, so it lives as long as any of them. (A mutex and
// a condition rather than std::counting_semaphore, whose wait loses wake-ups in some runtimes.)
class WalkGate {
 public:
  void Enter() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [this] { return running_ < limit_; });
    ++running_;
  }
  void Leave() {
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    free_.notify_one();
  }

 private:
  const std::ptrdiff_t limit_ = WalkSlots();
  std::mutex mutex_;
  std::condition_variable free_;
  std::ptrdiff_t running_ = 0;  // guarded by mutex_
};

class Slot {
 public:
  explicit Slot(WalkGate& gate) : gate_(gate) { gate_.Enter(); }
  ~Slot() { gate_.Leave(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  WalkGate& gate_;
};

class Folder : public IFolder {
 public:
  Folder(std::string path, std::shared_ptr<WalkGate> gate)
      : path_(std::move(path)), gate_(std::move(gate)) {}

  std::uint64_t Size() override {
    std::uint64_t total = 0;
    bool listed;
    {
      Slot slot(*gate_);
      // Idle pool threads may take whole subtrees: one large mailbox then uses every core.
      listed = folders::Walk(path_, folders::Measure::kBytes, total, &Pool::Main());
    }
    if (!listed) throw Error(kNotFound);
    return total;
  }

 private:
  const std::string path_;
  const std::shared_ptr<WalkGate> gate_;
};

class FileSystem : public IFileSystem3 {
 public:
  std::shared_ptr<IFolder> GetFolder(const std::string& path) override {
    if (folders::Probe(path) != folders::PathKind::kFolder) throw Error(kNotFound);
    return std::make_shared<Folder>(path, gate_);
  }
  bool MeasuresAsTheScan() const override { return true; }

 private:
  const std::shared_ptr<WalkGate> gate_ = std::make_shared<WalkGate>();
};

}  // namespace

std::shared_ptr<IFileSystem3> CreateFileSystem() {
  return std::make_shared<FileSystem>();
}

}  // namespace pelmora
