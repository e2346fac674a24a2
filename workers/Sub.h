// The folder size worker: one per mailbox measures the mailbox folder's total size through the
// file-system service and hands it to the main thread, which writes it into the row (ShowSize).
// Worker bodies run on the bounded pool (workers/Pool.h), not on one system thread each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "workers/FileSystem.h"
#include "workers/SizeLanding.h"

namespace pelmora {

class HandOver;

// Workers made and not yet released, process-wide. Any thread.
int LiveWorkers();

// For a main thread without a message loop (the headless census, tests): serves handOver's
// requests until every worker has been released. Its own wake stands in for the hand-over's wake
// meanwhile; none is left set afterwards.
void WaitForWorkers(HandOver& handOver);

class TMyThread {
 public:
  // Starts a worker that releases itself when its body ends; the caller keeps nothing. `scan` is
  // the number of the scan that starts it, `landing` where its size goes (nowhere once it has
  // been cut). `measured`: the folder's size as the scan's walk found it, shown as the worker's own
  // without walking the folder again when FileSystem measures as the scan does (the body then runs
  // here at once, and its size is handed over as any other); otherwise, or with none, the body
  // measures through FileSystem on the pool. A null
  // FileSystem ends the body at once, without a size.
  // Main thread. Throws Error("スレッド作成エラー: <system text>") when the pool has no thread to
  // run a body that measures (or memory runs out on the way); nothing of the worker is left then.
  static void Create(std::int32_t N, const std::string& FolderName,
                     std::shared_ptr<IFileSystem3> FileSystem, LandingHandle landing, int scan,
                     std::optional<std::uint64_t> measured = std::nullopt);

 private:
  TMyThread(std::int32_t N, std::string FolderName, std::shared_ptr<IFileSystem3> FileSystem,
            LandingHandle landing, int scan, std::optional<std::uint64_t> measured);
  // The body, on a pool thread: measures, then posts ShowSize to the main thread. The worker is
  // released once ShowSize has run (on the main thread) or the body has failed (on its thread).
  static void Run(TMyThread* worker);
  void Execute();   // the measuring part of the body
  void ShowSize();  // on the main thread, during the hand-over
  static void Release(TMyThread* worker);

  // FN and FScan side by side: one worker a mailbox, all made in one loop, so each byte counts.
  std::int32_t FN;
  int FScan;
  std::string FFolderName;
  std::int64_t FSize;  // -1 until measured
  std::shared_ptr<IFileSystem3> FFileSystem;
  std::shared_ptr<IFolder> FFolderObject;
  LandingHandle FLanding;
};

}  // namespace pelmora
