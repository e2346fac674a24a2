// A file-system service for window tests: every folder reports kSize bytes, except that folders
// whose path ends with `held` wait in GetFolder until Release() and then report kHeldSize (the
// first such call only, or every one). It counts who asked, who waits and which folders live.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gui/MailData.h"
#include "workers/FileSystem.h"

namespace pelmora::testdata {

// Three mailboxes with ASCII names: the fixture's files are in the ANSI code page, which is not
// Japanese under Wine.
inline const std::vector<MailBox> kThreeBoxes = {
    {.folder = "Alice", .account = "alice@example.jp", .files = 3},
    {.folder = "Bob", .account = "bob@example.jp", .files = 2},
    {.folder = "Carol", .account = "carol@example.jp", .files = 4},
};

class HeldFileSystem : public IFileSystem3 {
 public:
  static constexpr std::int64_t kSize = 7;
  static constexpr std::int64_t kHeldSize = 7000;

  explicit HeldFileSystem(std::string held = "", bool firstOnly = true)
      : held_(std::move(held)), firstOnly_(firstOnly) {}

  std::shared_ptr<IFolder> GetFolder(const std::string& path) override {
    ++calls;
    if (!held_.empty() && path.size() >= held_.size() &&
        path.compare(path.size() - held_.size(), held_.size(), held_) == 0) {
      std::unique_lock lock(mutex_);
      if (!firstOnly_ || !taken_) {
        taken_ = true;
        ++waiting;
        released_.wait(lock, [this] { return open_; });
        --waiting;
        return std::make_shared<Folder>(kHeldSize, living);
      }
    }
    return std::make_shared<Folder>(kSize, living);
  }

  void Release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }

  std::atomic<int> calls{0};
  std::atomic<int> waiting{0};
  std::atomic<int> living{0};  // folders handed out and still held (by their workers)

 private:
  struct Folder : IFolder {
    Folder(std::int64_t s, std::atomic<int>& count) : size(s), living(count) { ++living; }
    ~Folder() override { --living; }
    Variant Size() override { return size; }
    std::int64_t size;
    std::atomic<int>& living;
  };

  std::string held_;
  bool firstOnly_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool taken_ = false;
  bool open_ = false;
};

}  // namespace pelmora::testdata
