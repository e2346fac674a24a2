// What the Win32 listing shares with the path facts, and its test seam.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/Listing.h"

namespace pelmora::folders::listing {

// The identity of the folder a path leads to, links followed. False when it cannot be opened.
bool FolderIdentity(const std::wstring& path, Identity& identity);

// Starts a listing: FindFirstFileExW. Tests replace it to play a system that refuses a level.
using FindFirst = HANDLE(WINAPI*)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID,
                                  DWORD);
extern FindFirst g_findFirst;
// Set once a listing was refused the basic level with large fetch (systems before Windows 7);
// from then on every listing of the process asks for the standard level. Tests clear it.
extern std::atomic<bool> g_standardLevel;

}  // namespace pelmora::folders::listing
