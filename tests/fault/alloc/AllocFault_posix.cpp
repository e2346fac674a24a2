// Allocation made to fail, for tests only: linked into test copies of the census and the fault
// driver, never into the program. Every form of the global operator new and operator new[] is
// replaced; the Nth call, counted over all threads from the first (after the shared libraries'
// initializers), throws std::bad_alloc (the nothrow forms return nullptr). Memory comes from
// malloc and goes back to free, so the sanitizer still checks every block.
//
// PELMORA_FAULT_CALL   "new": the seam is armed; anything else (or unset): it only passes through
// PELMORA_FAULT_N      which allocation fails, counting from 1; 0 or unset: none (only counted)
// PELMORA_FAULT_COUNT  a file that receives, at exit, how many allocations were counted
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Read once, on the first allocation: getenv allocates nothing.
struct Settings {
  bool armed = false;
  long failAt = 0;
  const char* countFile = nullptr;
};

std::atomic<long> g_count{0};
std::atomic<int> g_state{0};  // 0: not read, 1: being read, 2: read
Settings g_settings;

const Settings& Read() {
  if (g_state.load(std::memory_order_acquire) == 2) return g_settings;
  int expected = 0;
  if (g_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    const char* call = std::getenv("PELMORA_FAULT_CALL");
    g_settings.armed = call && std::strcmp(call, "new") == 0;
    const char* n = std::getenv("PELMORA_FAULT_N");
    g_settings.failAt = n ? std::atol(n) : 0;
    g_settings.countFile = std::getenv("PELMORA_FAULT_COUNT");
    g_state.store(2, std::memory_order_release);
  }
  while (g_state.load(std::memory_order_acquire) != 2) {
  }
  return g_settings;
}

// The shared libraries' initializers run before this program's (yaml-cpp's allocate): what they
// allocate is not counted, since nothing could handle its failure.
std::atomic<bool> g_started{false};
__attribute__((constructor)) void Start() {
  g_started.store(true, std::memory_order_relaxed);
}

// Whether this allocation is the one to fail.
bool FailThisOne() {
  if (!g_started.load(std::memory_order_relaxed)) return false;
  const Settings& s = Read();
  if (!s.armed) return false;
  const long n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  return s.failAt > 0 && n == s.failAt;
}

// Without the allocator: it runs after main, while other threads may still allocate.
__attribute__((destructor)) void WriteCount() {
  const Settings& s = Read();
  if (!s.armed || !s.countFile) return;
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%ld\n", g_count.load());
  const long fd = syscall(SYS_openat, AT_FDCWD, s.countFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (syscall(SYS_write, fd, text, static_cast<std::size_t>(len)) < 0) {
  }
  syscall(SYS_close, fd);
}

void* Allocate(std::size_t size) noexcept {
  if (FailThisOne()) return nullptr;
  return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (FailThisOne()) return nullptr;
  void* block = nullptr;
  const std::size_t align = static_cast<std::size_t>(alignment);
  if (posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size ? size : 1) != 0)
    return nullptr;
  return block;
}

void* OrThrow(void* block) {
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
  return OrThrow(Allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return OrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
