// Wine's text registry files (user.reg, system.reg), read-only, as wineserver reads them: the
// mail client running under Wine sees what wineserver parsed, so its reading is the reference.
//
// The file is line based; a line ends at its first NUL byte, and the rest of that line is lost.
// A key starts with "[path] timestamp", the path's backslashes doubled; empty steps of the path
// count for nothing. "#" lines are metadata, ";" lines comments. Values follow as "name"=data or
// @=data (the default value), blanks allowed before each part, data being "text", str:"text",
// str(2):"text", str(7):"text", dword:xxxxxxxx, hex:bytes or hex(N):bytes; only hex data go on in
// the next line, after a "\" (the rest of its line unread). Strings carry C-like escapes;
// characters beyond ASCII are written as \x with up to four hex digits, or raw as UTF-8. Whatever
// follows a string's closing quote is ignored. A key may appear more than once and a value in it
// too: the last line of a value decides, and a malformed one leaves the value missing.
#include "platform/posix/WineHive_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pelmora {
namespace {

constexpr size_t kNone = std::string_view::npos;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The C library's isspace in the C locale, as wineserver skips blanks.
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t SkipSpaces(std::string_view s, size_t pos) {
  while (pos < s.size() && IsSpace(s[pos])) ++pos;
  return pos;
}

// The C library's strtoul in base 16 at s[pos] (blanks, a sign and "0x" allowed); end is where it
// stopped, pos itself when it read no digit. A number too large reads as the largest.
std::uint64_t ToUnsigned(std::string_view s, size_t pos, size_t& end) {
  const std::string text(s.substr(pos));
  char* stop = nullptr;
  const std::uint64_t value = std::strtoull(text.c_str(), &stop, 16);
  end = pos + static_cast<size_t>(stop - text.c_str());
  return value;
}

// One character of raw UTF-8 at s[pos], whose first byte is not ASCII, as wineserver decodes it:
// a sequence that is not valid reads as nothing, and only the bytes that fitted it are passed.
// pos moves past what was read; beyond s.size() when the sequence runs past the line.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos++]);
  const int length = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : 0;
  constexpr unsigned kMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = lead & kMask[length];
  const size_t end = pos + static_cast<size_t>(length);
  if (end > s.size()) {
    pos = end;
    return std::nullopt;
  }
  const auto next = [&](size_t back) { return static_cast<unsigned char>(s[end - back]) ^ 0x80u; };
  switch (length) {
    case 3:
      if (next(3) >= 0x40) return std::nullopt;
      code = (code << 6) | next(3);
      ++pos;
      if (code < 0x10) return std::nullopt;
      [[fallthrough]];
    case 2:
      if (next(2) >= 0x40) return std::nullopt;
      code = (code << 6) | next(2);
      if (code >= (0x110000 >> 6)) return std::nullopt;
      ++pos;
      if (code < 0x20) return std::nullopt;  // surrogates pass: wineserver keeps them
      [[fallthrough]];
    case 1:
      if (next(1) >= 0x40) return std::nullopt;
      code = (code << 6) | next(1);
      ++pos;
      if (code < 0x80) return std::nullopt;
      return code;
    default:
      return std::nullopt;
  }
}

void AppendUtf16(char32_t code, std::u16string& out) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (code >> 10));
  out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

// Unescapes the string that starts at s[pos] up to the unescaped terminator. Returns the
// position after the terminator, or kNone when the string does not end on this line.
size_t Unescape(std::string_view s, size_t pos, char terminator, std::u16string& out) {
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == terminator) return pos + 1;
    if (static_cast<unsigned char>(c) >= 0x80) {  // raw UTF-8, as a hand-edited file may hold
      if (const std::optional<char32_t> code = DecodeUtf8(s, pos)) AppendUtf16(*code, out);
      continue;
    }
    ++pos;
    if (c != '\\') {
      out += static_cast<char16_t>(c);
      continue;
    }
    if (pos >= s.size()) return kNone;
    const char e = s[pos++];
    switch (e) {
      case 'a':
        out += u'\a';
        break;
      case 'b':
        out += u'\b';
        break;
      case 'e':
        out += char16_t{0x1B};
        break;
      case 'f':
        out += u'\f';
        break;
      case 'n':
        out += u'\n';
        break;
      case 'r':
        out += u'\r';
        break;
      case 't':
        out += u'\t';
        break;
      case 'v':
        out += u'\v';
        break;
      case 'x': {
        unsigned value = 0;
        int digits = 0;
        for (; digits < 4 && pos < s.size() && HexDigit(s[pos]) >= 0; ++digits, ++pos) {
          value = value * 16 + static_cast<unsigned>(HexDigit(s[pos]));
        }
        out += digits > 0 ? static_cast<char16_t>(value) : u'x';
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int digits = 1; digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7';
               ++digits, ++pos) {
            value = value * 8 + static_cast<unsigned>(s[pos] - '0');
          }
          out += static_cast<char16_t>(value);
        } else if (static_cast<unsigned char>(e) >= 0x80) {
          --pos;  // a backslash before raw UTF-8: the character stands for itself
        } else {
          out += static_cast<char16_t>(e);  // \\ \" \[ \] and any other
        }
    }
  }
  return kNone;
}

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// A key path's steps, empty ones left out, as wineserver walks a path: "a\\\\b\\" is a\b.
std::vector<std::u16string_view> Steps(std::u16string_view path) {
  std::vector<std::u16string_view> steps;
  for (size_t at = 0; at < path.size();) {
    const size_t end = std::min(path.find(u'\\', at), path.size());
    if (end > at) steps.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return steps;
}

bool SameKey(const std::vector<std::u16string_view>& a, const std::vector<std::u16string_view>& b) {
  return std::ranges::equal(a, b, EqualNoCase);
}

// The hive's bytes, read as the lines are asked for. Only a regular file is read (a FIFO is never
// waited on, a device never opened for reading), and never more than files::kMaxWholeFile bytes.
class HiveFile {
 public:
  explicit HiveFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
    struct stat st {};
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
                     static_cast<std::uint64_t>(st.st_size) > files::kMaxWholeFile)) {
      Stop();
    }
  }
  ~HiveFile() { Stop(); }
  HiveFile(const HiveFile&) = delete;
  HiveFile& operator=(const HiveFile&) = delete;

  // Whether the file begins with prefix; reads at most one chunk to tell.
  bool StartsWith(std::string_view prefix) {
    if (buffer_.size() - pos_ < prefix.size()) More();
    return std::string_view(buffer_).substr(pos_).starts_with(prefix);
  }

  // The next line as wineserver reads it (its read_next_line, over the C library's fgets): the
  // bytes up to the line's end or its first NUL, without "\n" or "\r\n"; false at the end.
  // A line with a NUL is read in pieces the size of the line buffer, which grows by half each
  // time a line fills it: what follows the NUL in that piece is lost, and the next piece is the
  // next line. The view lasts until the next call.
  bool Line(std::string_view& line) {
    line_.clear();
    for (;;) {
      const size_t room = capacity_ - line_.size() - 1;
      if (Take(room) == 0) {
        if (line_.empty()) return false;
        line = std::string_view(line_).substr(0, line_.find('\0'));
        return true;
      }
      const size_t length = std::min(line_.find('\0'), line_.size());
      if (length > 0 && line_[length - 1] == '\n') {
        size_t end = length - 1;
        if (end > 0 && line_[end - 1] == '\r') --end;
        line = std::string_view(line_).substr(0, end);
        return true;
      }
      if (length < capacity_ - 1) {
        line = std::string_view(line_).substr(0, length);
        return true;
      }
      capacity_ += capacity_ / 2;
    }
  }

 private:
  // Moves at most max bytes, up to and with the next "\n", from the file to line_; how many.
  size_t Take(size_t max) {
    size_t taken = 0;
    while (taken < max) {
      if (pos_ == buffer_.size() && !More()) break;
      const std::string_view rest = std::string_view(buffer_).substr(pos_, max - taken);
      const size_t newline = rest.find('\n');
      const size_t n = newline == kNone ? rest.size() : newline + 1;
      line_.append(rest.substr(0, n));
      pos_ += n;
      taken += n;
      if (newline != kNone) break;
    }
    return taken;
  }

  bool More() {
    if (fd_ < 0) return false;
    buffer_.erase(0, pos_);
    pos_ = 0;
    char chunk[65536];
    while (true) {
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || (read_ += static_cast<std::uint64_t>(n)) > files::kMaxWholeFile) {
        Stop();
        return false;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
  }
  void Stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_;
  std::string buffer_;  // read from the file, not yet taken from pos_ on
  size_t pos_ = 0;
  std::uint64_t read_ = 0;
  std::string line_;     // the line being read
  size_t capacity_ = 4;  // wineserver's line buffer, which only grows
};

// Reads hex bytes at s[pos] as wineserver does: each a number of any length but at most ff, then
// blanks, a comma and blanks. Returns where it stopped; kNone on a number past ff.
size_t ParseBytes(std::string_view s, size_t pos, std::vector<std::uint8_t>& out) {
  while (pos < s.size() && HexDigit(s[pos]) >= 0) {
    size_t end = pos;
    const std::uint64_t value = ToUnsigned(s, pos, end);
    if (end == pos || value > 0xFF) return kNone;
    out.push_back(static_cast<std::uint8_t>(value));
    pos = SkipSpaces(s, end);
    if (pos < s.size() && s[pos] == ',') ++pos;
    pos = SkipSpaces(s, pos);
  }
  return pos;
}

// Reads hex bytes from s[pos] on, and from the file's next lines while a backslash ends a line;
// false when they are malformed.
bool ParseWrapped(std::string_view s, size_t pos, HiveFile& hive, std::vector<std::uint8_t>& out) {
  std::string_view line = s;
  for (;;) {
    pos = ParseBytes(line, pos, out);
    if (pos == kNone) return false;
    pos = SkipSpaces(line, pos);
    if (pos == line.size()) return true;
    // What follows the wrapping backslash on its line is not looked at.
    if (line[pos] != '\\' || !hive.Line(line)) return false;
    pos = SkipSpaces(line, 0);
  }
}

// Parses a value line's data, which starts at s[pos]; false when it is malformed. Hex data that
// go on take the file's next lines.
bool ParseData(std::string_view s, size_t pos, HiveFile& hive, RegistryValue& out) {
  out = {};
  struct Tag {
    std::string_view text;
    std::uint32_t type;
    bool quoted;  // a string follows (the tag ends with its opening quote)
  };
  constexpr Tag kTags[] = {
      {"\"", kRegSz, true},   {"str:\"", kRegSz, true},    {"str(2):\"", kRegExpandSz, true},
      {"str(7):\"", 7, true}, {"hex:", kRegBinary, false}, {"dword:", kRegDword, false}};
  const std::string_view data = s.substr(pos);
  const Tag* tag = nullptr;
  for (const Tag& t : kTags)
    if (data.starts_with(t.text)) {
      tag = &t;
      break;
    }
  std::uint32_t type = 0;
  if (tag) {
    type = tag->type;
    pos += tag->text.size();
  } else if (data.starts_with("hex(")) {
    size_t end = pos + 4;
    type = static_cast<std::uint32_t>(ToUnsigned(s, pos + 4, end));
    if (!s.substr(end).starts_with("):")) return false;
    pos = end + 2;
  } else {
    return false;
  }
  out.type = type;
  if (tag && tag->quoted) {
    std::u16string text;
    if (Unescape(s, pos, '"', text) == kNone) return false;
    text += u'\0';
    text::AppendUtf16Le(text, out.data);
    return true;
  }
  if (tag && type == kRegDword) {
    size_t end = pos;
    const auto value = static_cast<std::uint32_t>(ToUnsigned(s, pos, end));
    for (int i = 0; i < 4; ++i) out.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return true;
  }
  return ParseWrapped(s, pos, hive, out.data);
}

// Where the data of a value that is not wanted take the file's next lines, takes them: only hex
// data go on. scratch: room for their bytes.
void SkipData(std::string_view s, size_t pos, HiveFile& hive, std::vector<std::uint8_t>& scratch) {
  const std::string_view data = s.substr(pos);
  if (data.starts_with("hex:")) {
    pos += 4;
  } else if (data.starts_with("hex(")) {
    size_t end = pos + 4;
    ToUnsigned(s, pos + 4, end);
    if (!s.substr(end).starts_with("):")) return;
    pos = end + 2;
  } else {
    return;
  }
  scratch.clear();
  ParseWrapped(s, pos, hive, scratch);
}

bool FindValue(const std::string& file, std::string_view key, std::string_view name,
               RegistryValue& out) {
  HiveFile hive(file);
  std::string_view line;
  // A file that is no hive costs one read.
  if (!hive.StartsWith("WINE REGISTRY Version 2") || !hive.Line(line) ||
      line != "WINE REGISTRY Version 2") {
    return false;
  }
  const std::u16string wantedKey = text::ToUtf16(key);
  const std::vector<std::u16string_view> wantedSteps = Steps(wantedKey);
  const std::u16string wantedName = text::ToUtf16(name);
  bool inSomeKey = false;  // values after a key line that could be read belong to that key
  bool inKey = false;      // the key is the one wanted
  bool found = false;
  std::u16string text;
  RegistryValue value;
  std::vector<std::uint8_t> scratch;
  while (hive.Line(line)) {
    const size_t at = SkipSpaces(line, 0);
    if (at == line.size()) continue;
    const char first = line[at];
    if (first == '[') {
      text.clear();
      inSomeKey = Unescape(line, at + 1, ']', text) != kNone;
      inKey = inSomeKey && SameKey(Steps(text), wantedSteps);
      continue;
    }
    if ((first != '"' && first != '@') || !inSomeKey) continue;
    size_t pos = at + 1;
    text.clear();
    if (first == '"' && (pos = Unescape(line, at + 1, '"', text)) == kNone) continue;
    pos = SkipSpaces(line, pos);
    if (pos == line.size() || line[pos] != '=') continue;
    pos = SkipSpaces(line, pos + 1);
    // Every value is parsed, wanted or not: wrapped data take lines that are then no lines of
    // their own.
    if (!inKey || !EqualNoCase(text, wantedName)) {
      SkipData(line, pos, hive, scratch);
      continue;
    }
    found = ParseData(line, pos, hive, value);
    if (found) out = std::move(value);
  }
  return found;
}

}  // namespace

namespace posix {

bool ReadHiveValue(const std::string& file, std::string_view key, std::string_view name,
                   RegistryValue& out) {
  if (FindValue(file, key, name, out)) return true;
  out = RegistryValue{};  // a malformed line may have left part of its data
  return false;
}

}  // namespace posix
}  // namespace pelmora
