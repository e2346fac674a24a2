// System functions that older systems lack, looked up at run time.
#pragma once

#include <windows.h>

namespace pelmora::win32 {

// A function of an already loaded system module, looked up by name; nullptr when it has none.
template <class F>
F SystemProc(const wchar_t* module, const char* name) {
  const HMODULE handle = GetModuleHandleW(module);
  if (!handle) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

}  // namespace pelmora::win32
