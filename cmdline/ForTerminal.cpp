/*
 * Makes the text valid UTF-8, then goes through it byte by byte, escaping what ControlAt or
 * BidiControlAt recognises and copying the rest.
 */
#include "cmdline/ForTerminal.h"

#include "platform/Utf16.h"

namespace pelmora::cmdline {

std::size_t ControlAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  // C2 80 to C2 9F are the C1 controls; C2 A0, the no-break space, is past them and stays.
  if (c == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

std::size_t BidiControlAt(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) {
    // Past the end it reads as 0, which matches no test below, so a short tail needs no check of
    // its own.
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  if (at(0) == 0xD8 && at(1) == 0x9C) return 2;  // U+061C
  if (at(0) != 0xE2) return 0;
  const unsigned second = at(1), third = at(2);
  if (second == 0x80 && (third == 0x8E || third == 0x8F)) return 3;  // U+200E, U+200F
  if (second == 0x80 && third >= 0xAA && third <= 0xAE) return 3;    // U+202A-U+202E
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;    // U+2066-U+2069
  return 0;
}

std::string ForTerminal(std::string_view raw) {
  constexpr char kHex[] = "0123456789abcdef";
  const std::string text = text::ValidUtf8(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = ControlAt(text, i);
    if (n == 0) n = BidiControlAt(text, i);
    if (n == 0) {
      // Copying single bytes is enough: a continuation byte (80 to BF) never looks like the start
      // of a control.
      out += text[i++];
      continue;
    }
    // Each byte becomes four characters: ESC is written \x1b.
    for (std::size_t k = 0; k < n; ++k) {
      const auto byte = static_cast<unsigned char>(text[i++]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace pelmora::cmdline
