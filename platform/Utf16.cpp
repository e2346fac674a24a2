// UTF-8 <-> UTF-16 and byte-order marks, shared by both platform layers.
#include "platform/Utf16.h"

namespace pelmora::text {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

void AppendUnits(char32_t cp, std::u16string& out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// One character of code page 65001 starting after its lead byte at `at`, as Windows decodes it;
// U+FFFD when it is ill-formed. Advances `at` past what the character (or its broken part) covers.
// The length comes from the lead byte alone; the continuation bytes are then checked in order and
// the first that is wrong, or that makes the value overlong, a surrogate or too large, ends the
// piece before it. A sequence cut off by the end of the input takes the rest of the input.
char32_t NextWindowsUtf8(std::string_view s, std::size_t& at, unsigned char lead) {
  const int length = lead < 0xC2 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : 0;
  static constexpr unsigned char kMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = lead & kMask[length];
  if (at + static_cast<std::size_t>(length) > s.size()) {
    at = s.size();
    return kReplacement;
  }
  for (int left = length; left > 0; --left) {
    const unsigned bits = static_cast<unsigned char>(s[at]) ^ 0x80u;
    if (bits >= 0x40) return kReplacement;
    value = (value << 6) | bits;
    ++at;
    if (left == 3 && (value < 0x10 || value >= 0x110)) return kReplacement;  // overlong, too large
    if (left == 2 && (value < 0x20 || (value >= 0x360 && value <= 0x37F))) {
      return kReplacement;  // overlong, or a surrogate
    }
    if (left == 1 && value < 0x80) return kReplacement;  // overlong two-byte form
  }
  return length == 0 ? kReplacement : value;
}

}  // namespace

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = kReplacement;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t v = c & (0x3F >> (len - 1));
      std::size_t k = 1;
      for (; k < len && i + k < s.size(); ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) break;
        v = (v << 6) | (t & 0x3F);
      }
      const bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
      if (k == len && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
      } else {
        len = k;  // resynchronise on the first byte that broke the sequence
      }
    }
    i += len;
    AppendUnits(cp, out);
  }
  return out;
}

std::string FromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(cp, out);
  }
  return out;
}

ByteOrderMark FindByteOrderMark(std::string_view b) {
  if (b.starts_with("\xEF\xBB\xBF")) return {Encoding::kUtf8, 3};
  if (b.starts_with("\xFF\xFE")) return {Encoding::kUtf16Le, 2};
  if (b.starts_with("\xFE\xFF")) return {Encoding::kUtf16Be, 2};
  return {};
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
  }
  if (bytes.size() % 2 != 0) units.push_back(kReplacement);  // no whole code unit
  return units;
}

void AppendUtf16Le(std::u16string_view units, std::vector<std::uint8_t>& out) {
  for (const char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
}

std::string DecodeUtf8AsWindows(std::string_view s) {
  std::u16string units;
  units.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    const auto c = static_cast<unsigned char>(s[at++]);
    AppendUnits(c < 0x80 ? c : NextWindowsUtf8(s, at, c), units);
  }
  return FromUtf16(units);
}

bool DecodeUtf8AsWindows(std::string_view s, const TextSink& sink) {
  // Each character goes to UTF-8 at once (never a surrogate: the decoding lets none through), and
  // whole into a part.
  constexpr std::size_t kPart = 16 << 10;
  std::string out;
  out.reserve(kPart + 4);
  for (std::size_t at = 0; at < s.size();) {
    const auto c = static_cast<unsigned char>(s[at++]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(NextWindowsUtf8(s, at, c), out);
    }
    if (out.size() >= kPart) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
  return out.empty() || sink(out);
}

std::size_t Utf8PieceAsWindows(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  std::size_t at = 1;
  NextWindowsUtf8(s, at, c);
  return at;
}

std::string ValidUtf8(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return FromUtf16(ToUtf16(text));
  }
  return std::string(text);
}

}  // namespace pelmora::text
