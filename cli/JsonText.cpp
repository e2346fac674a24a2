#include "cli/JsonText.h"

#include "cli/Report.h"

namespace pelmora::census {

namespace {

// The length of the UTF-8 sequence at text[i] when it is valid and no C1 control; 0 otherwise.
std::size_t PlainSequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(i);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned second = byte(i + 1);
  if (lead == 0xC2 && second < 0xA0) return 0;   // U+0080 to U+009F
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogates
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
  return length;
}

}  // namespace

void AppendJsonText(std::string_view raw, std::string& out, bool inScript) {
  const std::size_t start = out.size();
  // Valid UTF-8 without control characters, the common case, is copied but for the escapes;
  // anything else is left to JsonString.
  const auto mend = [&] {
    out.resize(start);
    for (const char c : JsonString(raw)) {
      if (c == '<' && inScript) {
        out += "\\u003c";
      } else {
        out += c;
      }
    }
  };
  out += '"';
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t length = PlainSequence(raw, i);
      if (length == 0) return mend();
      out.append(raw.substr(i, length));
      i += length;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return mend();
    if (c == '"' || c == '\\') out += '\\';
    if (c == '<' && inScript) {
      out += "\\u003c";
    } else {
      out += c;
    }
    ++i;
  }
  out += '"';
}

}  // namespace pelmora::census
