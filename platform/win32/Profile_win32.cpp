#include <windows.h>

#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::profile {
namespace {

// The profile functions take no longer path. Wine's do not refuse one: a read gives the answer of
// the last file read, a write reports success and writes nothing.
bool TooLong(const std::u16string& path) {
  return path.size() >= MAX_PATH;
}

}  // namespace

using win32::W;

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def) {
  const std::u16string wpath = text::ToUtf16(path), wsection = text::ToUtf16(section),
                       wkey = text::ToUtf16(key), wdef = text::ToUtf16(def);
  if (TooLong(wpath)) return def;
  // 2048 characters with the NUL: a longer value comes back cut to 2047.
  wchar_t buffer[2048];
  const DWORD n = GetPrivateProfileStringW(W(wsection), W(wkey), W(wdef), buffer, 2048, W(wpath));
  return text::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
  const std::u16string wpath = text::ToUtf16(path), wsection = text::ToUtf16(section),
                       wkey = text::ToUtf16(key), wvalue = text::ToUtf16(value);
  if (TooLong(wpath)) return false;
  return WritePrivateProfileStringW(W(wsection), W(wkey), W(wvalue), W(wpath)) != 0;
}

void Flush(const std::string& path) {
  const std::u16string wpath = text::ToUtf16(path);
  // With section, key and value all null nothing is written; the call flushes the system's cached
  // copy of the file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, W(wpath));
}

}  // namespace pelmora::profile
