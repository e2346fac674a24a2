#include "cli/Escape.h"

#include "cmdline/ForTerminal.h"
#include "platform/Text.h"

namespace pelmora::census {

namespace {

void AppendHex(std::string& out, char c) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool EscapeLetter(char c) {
  return c == 't' || c == 'n' || c == 'r' || c == 'x' || c == '\\';
}

// Whether the field must be escaped to be read back as it is.
bool NeedsEscapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ControlAt(text, i) != 0) return true;
    // C:\Mail stays as it is; C:\new would read back with a line feed in it, so it is written
    // C:\\new.
    if (text[i] == '\\' && i + 1 < text.size() && EscapeLetter(text[i + 1])) return true;
  }
  return false;
}

}  // namespace

std::string Printable(std::string_view raw) {
  // Bidirectional controls too: what is meant for a terminal must read in the order it was written.
  return cmdline::ForTerminal(raw);
}

std::string Field(std::string_view raw) {
  std::string text = text::ValidUtf8(raw);
  if (!NeedsEscapes(text)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t n = ControlAt(text, i);
    // Tab, LF and CR come before the test of n, which is 1 for them too; after it a tab would
    // become \x09.
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (n != 0) {
      for (std::size_t k = 0; k < n; ++k) AppendHex(out, text[i + k]);
      i += n;
      continue;
    } else {
      out += c;
    }
    ++i;
  }
  return out;
}

}  // namespace pelmora::census
