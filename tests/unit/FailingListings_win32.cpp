#include <windows.h>

#include "platform/win32/Listing_win32.h"
#include "unit/FailingListings.h"

namespace pelmora::test {
namespace {

namespace listing = folders::listing;

int g_after = 0;
int g_handed = 0;  // entries handed out by the listing in hand

void Count(const WIN32_FIND_DATAW& data) {
  const wchar_t* n = data.cFileName;
  if (!(n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)))) ++g_handed;
}

HANDLE WINAPI FindFirst(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                        FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  g_handed = 0;
  if (g_after < 0) {
    SetLastError(ERROR_IO_DEVICE);
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE h = FindFirstFileExW(pattern, level, data, search, filter, flags);
  // The first call already delivers an entry, so it has to count as well.
  if (h != INVALID_HANDLE_VALUE) Count(*static_cast<WIN32_FIND_DATAW*>(data));
  return h;
}

BOOL WINAPI FindNext(HANDLE h, LPWIN32_FIND_DATAW data) {
  // Tested before the system is asked: with a limit of 2, the call after the second counted name
  // fails.
  if (g_handed >= g_after) {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  }
  const BOOL found = FindNextFileW(h, data);
  if (found) Count(*data);
  return found;
}

}  // namespace

FailingListings::FailingListings(int after) {
  g_after = after;
  g_handed = 0;
  listing::g_findFirst = FindFirst;
  listing::g_findNext = FindNext;
}

FailingListings::~FailingListings() {
  listing::g_findFirst = FindFirstFileExW;
  listing::g_findNext = FindNextFileW;
}

}  // namespace pelmora::test
