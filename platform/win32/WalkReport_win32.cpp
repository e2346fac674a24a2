// What a walk could not read, in the system's words: GetLastError, its text, paths.
#include <windows.h>

#include "platform/Listing.h"
#include "platform/win32/SystemText_win32.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::folders::listing {

int LastError() {
  return static_cast<int>(GetLastError());
}

std::string ErrorText(int error) {
  return win32::SystemErrorText(static_cast<DWORD>(error));
}

std::string HostText(const std::string& path) {
  return path;
}

std::string HostText(const std::string& hostPath, std::string_view name) {
  // Names are UTF-16 code units with their terminator.
  std::wstring_view units(reinterpret_cast<const wchar_t*>(name.data()),
                          name.size() / sizeof(wchar_t));
  if (!units.empty() && units.back() == L'\0') units.remove_suffix(1);
  std::string path = hostPath;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path.append(win32::Narrow(units));
}

}  // namespace pelmora::folders::listing
