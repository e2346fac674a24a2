/*
 * Measures and cuts a UTF-8 line by terminal columns: both public functions step through it with
 * CodePointAt, which sets how many bytes to advance, and add up what Width gives, so a measurement
 * and a cut agree.
 */
#include "cli/Terminal.h"

#include <cstdint>

namespace pelmora::census {

namespace {

// The code point at line[i] and its length in bytes (a stray byte counts as one column).
std::uint32_t CodePointAt(std::string_view line, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(line[i + k]); };
  const unsigned c = byte(0);
  length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  // A sequence that the line's end cuts short is read as single bytes; the length is at least 1,
  // so the callers' loops move on.
  if (i + length > line.size()) length = 1;
  if (length == 1) return c;
  // The mask keeps the lead byte's payload: E4 B8 AD has length 3 and mask 0x0F, and gives 0x4E2D,
  // two columns wide.
  std::uint32_t point = c & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte(k) & 0x3F);
  return point;
}

std::size_t Width(std::uint32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0xFE0F) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                    (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                    (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

std::size_t ColumnsOf(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0, n = 0; i < line.size(); i += n) columns += Width(CodePointAt(line, i, n));
  return columns;
}

std::string CutToColumns(std::string_view line, std::size_t columns) {
  std::size_t used = 0, i = 0;
  for (std::size_t n = 0; i < line.size(); i += n) {
    const std::size_t width = Width(CodePointAt(line, i, n));
    // A combining mark adds 0, so it stays with its character even when no column is left.
    if (used + width > columns) break;
    used += width;
  }
  return std::string(line.substr(0, i));
}

}  // namespace pelmora::census
