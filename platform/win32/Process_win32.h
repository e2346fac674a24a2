// What Process_win32.cpp offers beyond Process.h, for its tests.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pelmora::process {

// The name that get fills in as GetModuleFileNameW does (a name that does not fit comes back cut
// to the buffer, with the buffer's size as its length), read into a buffer grown until it fits;
// "" when get fails or the name is longer than any path.
std::string ModuleFileName(const std::function<DWORD(wchar_t* buffer, DWORD size)>& get);

}  // namespace pelmora::process
