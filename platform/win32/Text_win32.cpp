#include <windows.h>

#include <climits>

#include "platform/Text.h"

namespace pelmora::text {
namespace {

std::string FromUtf16Bytes(const std::uint8_t* p, size_t n, bool big_endian) {
  // A lone last byte holds no whole code unit: it reads as U+FFFD, like any undecodable input.
  std::u16string units(n / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const unsigned hi = big_endian ? p[2 * i] : p[2 * i + 1];
    const unsigned lo = big_endian ? p[2 * i + 1] : p[2 * i];
    units[i] = static_cast<char16_t>(hi << 8 | lo);
  }
  if (n % 2 != 0) units.push_back(u'\uFFFD');
  return FromUtf16(units);
}

// Bytes in the system's ANSI code page; bytes that it cannot map become what the system maps them
// to (a default character), never an error.
std::string FromAnsi(const std::uint8_t* p, size_t n) {
  std::u16string out;
  while (n > 0) {
    // One call takes at most INT_MAX bytes; only input past 2 GiB is split (possibly inside a
    // double-byte character).
    const int chunk = static_cast<int>(n > INT_MAX ? INT_MAX : n);
    const auto* src = reinterpret_cast<const char*>(p);
    const int wide = MultiByteToWideChar(CP_ACP, 0, src, chunk, nullptr, 0);
    if (wide <= 0) break;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(wide));
    MultiByteToWideChar(CP_ACP, 0, src, chunk, reinterpret_cast<wchar_t*>(&out[at]), wide);
    p += chunk;
    n -= static_cast<size_t>(chunk);
  }
  return FromUtf16(out);
}

}  // namespace

std::string Decode(const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    // Through UTF-16 so that ill-formed sequences come out as U+FFFD, as on every platform.
    return FromUtf16(ToUtf16(std::string_view(reinterpret_cast<const char*>(p) + 3, n - 3)));
  }
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return FromUtf16Bytes(p + 2, n - 2, false);
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return FromUtf16Bytes(p + 2, n - 2, true);
  return FromAnsi(p, n);
}

}  // namespace pelmora::text
