// Where a size worker's result goes: the census that started it, reached through a counted handle
// that the census cuts when it goes. One handle sits in every queued worker, so it is one pointer.
#pragma once

#include <atomic>
#include <cstdint>

namespace pelmora {

// Takes a worker's size. Main thread only.
class SizeLanding {
 public:
  // The size of the folder at `row` as the scan numbered `scan` measured it.
  virtual void LandSize(int scan, std::int32_t row, std::int64_t bytes) = 0;

 protected:
  ~SizeLanding() = default;
};

// A counted handle on a landing. Copied and dropped on any thread; Land and Cut on the main thread
// only. An empty handle, or one whose landing has been cut, lands nothing.
class LandingHandle {
 public:
  LandingHandle() = default;
  // A first handle on landing, which must stay alive until a handle on it has been cut.
  explicit LandingHandle(SizeLanding& landing);
  LandingHandle(const LandingHandle& other) noexcept;
  LandingHandle(LandingHandle&& other) noexcept;
  LandingHandle& operator=(LandingHandle other) noexcept;
  ~LandingHandle();

  // Hands the size to the landing, unless it has been cut.
  void Land(int scan, std::int32_t row, std::int64_t bytes) const;
  // From now on no handle on this landing lands anything.
  void Cut();
  bool IsCut() const;

 private:
  struct Shared {
    std::atomic<int> handles{1};
    SizeLanding* landing;  // main thread only; null once cut
  };
  Shared* shared_ = nullptr;
};

}  // namespace pelmora
