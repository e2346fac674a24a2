// The UTF forms both platform layers share: UTF-8 <-> UTF-16, byte-order marks, UTF-8 as Windows
// decodes it. Every text these functions return is valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::text {

enum class Encoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

struct ByteOrderMark {
  Encoding encoding = Encoding::kAnsi;
  std::size_t size = 0;  // bytes of the mark; 0 without one
};

// The mark at the start of bytes, if any: EF BB BF, FF FE or FE FF.
ByteOrderMark FindByteOrderMark(std::string_view bytes);

// UTF-8 <-> UTF-16 for the places that speak UTF-16 (Win32 calls, registry data). Ill-formed input
// becomes U+FFFD: each sequence up to the first byte that breaks it; a lone surrogate unit.
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

// Appends one character (a Unicode scalar value) as UTF-8.
void AppendUtf8(char32_t cp, std::string& out);

// UTF-16 code units as bytes, big- or little-endian; an odd last byte reads as U+FFFD.
std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian);
// Appends units as UTF-16LE bytes (registry data, UTF-16 files).
void AppendUtf16Le(std::u16string_view units, std::vector<std::uint8_t>& out);

// UTF-8 without a byte-order mark as Windows' code page 65001 decodes it: U+FFFD for each
// ill-formed piece, cut where Windows cuts it; overlongs, surrogates and anything beyond U+10FFFF
// never pass through.
std::string DecodeUtf8AsWindows(std::string_view bytes);

// Receives a decoded text a part at a time, in order; each part is valid UTF-8 and ends at a
// character's end. Returns false when it needs no more.
using TextSink = std::function<bool(std::string_view)>;
// The same text as DecodeUtf8AsWindows(bytes), handed to sink in parts of a few kilobytes, so that
// a huge input is never held decoded. False when sink stopped it.
bool DecodeUtf8AsWindows(std::string_view bytes, const TextSink& sink);
// How many bytes at the start of bytes DecodeUtf8AsWindows takes as one piece (a character or
// one U+FFFD); decoding the pieces one by one gives the same text as decoding them together.
std::size_t Utf8PieceAsWindows(std::string_view bytes);

// text with every ill-formed sequence replaced by U+FFFD (as ToUtf16 cuts them): for text that came
// from outside without decoding (host paths, names) before it is shown or printed.
std::string ValidUtf8(std::string_view text);

}  // namespace pelmora::text
