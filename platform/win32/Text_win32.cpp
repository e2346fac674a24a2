#include <windows.h>

#include <climits>

#include "platform/Text.h"

namespace pelmora::text {

// Bytes that the code page cannot map become what the system maps them to (a default character),
// never an error.
std::string DecodeAnsi(std::string_view bytes) {
  std::u16string out;
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    // One call takes at most INT_MAX bytes; only input past 2 GiB is split (possibly inside a
    // double-byte character).
    const int chunk = static_cast<int>(n > INT_MAX ? INT_MAX : n);
    const int wide = MultiByteToWideChar(CP_ACP, 0, p, chunk, nullptr, 0);
    if (wide <= 0) break;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(wide));
    MultiByteToWideChar(CP_ACP, 0, p, chunk, reinterpret_cast<wchar_t*>(&out[at]), wide);
    p += chunk;
    n -= static_cast<std::size_t>(chunk);
  }
  return FromUtf16(out);
}

}  // namespace pelmora::text
