// What the Win32 listing shares with the path facts, and its test seams.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

#include "platform/Listing.h"

namespace pelmora::folders::listing {

// The identity of the folder a path leads to, links followed. False when it cannot be opened.
bool FolderIdentity(const std::wstring& path, Identity& identity);

// A path handed to the system from this length on is given in the long form ("\\?\" before a
// full path, "\\?\UNC\" for a network path), which no path limit applies to: a plain path of
// MAX_PATH units or more fails on a system without the long-path policy, and a walk goes as deep
// as the tree does. Below MAX_PATH by the room that "\\*.*" and a last step need.
inline constexpr std::size_t kLongFrom = MAX_PATH - 12;
// The long form of a full path (as GetFullPathNameW makes it), written to out: a path in the
// "\\.\" form gets "\\?\" instead; one already in the long form, or not full, is written
// unchanged.
void LongForm(std::wstring_view full, std::wstring& out);

// Opens a folder to ask its identity: CreateFileW. Tests replace it to play a system that refuses
// plain paths of MAX_PATH units or more.
using OpenFolder = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                   HANDLE);
extern OpenFolder g_openFolder;

// Starts a listing: FindFirstFileExW. Tests replace it to play a system that refuses a level.
using FindFirst = HANDLE(WINAPI*)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID,
                                  DWORD);
extern FindFirst g_findFirst;
// Goes on with a listing: FindNextFileW. Tests replace it to play a listing that fails part-way.
using FindNext = BOOL(WINAPI*)(HANDLE, LPWIN32_FIND_DATAW);
extern FindNext g_findNext;
// Set once a listing was refused the basic level with large fetch (systems before Windows 7);
// from then on every listing of the process asks for the standard level. Tests clear it.
extern std::atomic<bool> g_standardLevel;

}  // namespace pelmora::folders::listing
