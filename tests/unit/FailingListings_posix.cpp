#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posix/Listing_posix.h"
#include "unit/FailingListings.h"

namespace pelmora::test {
namespace {

namespace listing = folders::listing;

int g_after = 0;
int g_handed = 0;     // entries handed out by the listing in hand
bool g_fresh = true;  // the next call starts a listing

bool IsDot(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

ssize_t Fail() {
  g_handed = 0;
  g_fresh = true;
  errno = EIO;
  return -1;
}

// The system's entries, cut after the entry that makes `after`; the next call fails.
ssize_t ReadEntries(int fd, void* buffer, std::size_t bytes) {
  if (g_after < 0 || (!g_fresh && g_handed >= g_after)) return Fail();
  g_fresh = false;
  const auto own = std::make_unique<char[]>(bytes);
  const ssize_t n = getdents64(fd, own.get(), bytes);
  if (n <= 0) {
    g_handed = 0;
    g_fresh = true;
    return n;
  }
  ssize_t kept = 0;
  while (kept < n && g_handed < g_after) {
    const auto* entry = reinterpret_cast<const struct dirent64*>(own.get() + kept);
    if (!IsDot(entry->d_name)) ++g_handed;
    kept += entry->d_reclen;
  }
  std::memcpy(buffer, own.get(), static_cast<std::size_t>(kept));
  return kept;
}

}  // namespace

FailingListings::FailingListings(int after) {
  g_after = after;
  g_handed = 0;
  g_fresh = true;
  listing::g_readEntries = ReadEntries;
}

FailingListings::~FailingListings() {
  listing::g_readEntries = getdents64;
}

}  // namespace pelmora::test
