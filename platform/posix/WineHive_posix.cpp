// Wine's text registry files (user.reg, system.reg), read-only.
//
// The file is line based. A key starts with "[path] timestamp", the path's backslashes doubled;
// "#time=" and other "#" lines are metadata. Values follow as "name"=data or @=data (the default
// value), data being "text", str(N):"text", dword:xxxxxxxx, hex:bytes or hex(N):bytes, where a
// line ending in "\" goes on in the next one. Strings carry C-like escapes; characters beyond
// ASCII are written as \x with up to four hex digits.
#include "platform/posix/WineHive_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pelmora {
namespace {

constexpr size_t kNone = std::string_view::npos;
// Longer lines are cut: Wine wraps long values, so only a broken or hostile file has one.
constexpr size_t kMaxLine = 1u << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Unescapes the string that starts at s[pos] up to the unescaped terminator. Returns the
// position after the terminator, or kNone when the string does not end on this line.
size_t Unescape(std::string_view s, size_t pos, char terminator, std::u16string& out) {
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == terminator) return pos + 1;
    if (static_cast<unsigned char>(c) >= 0x80) {  // raw UTF-8, as a hand-edited file may hold
      size_t end = pos;
      while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) ++end;
      out += text::ToUtf16(s.substr(pos, end - pos));
      pos = end;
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

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Reads an unsigned hexadecimal number at s[pos]; kNone when there is none or it overflows.
size_t ParseHex(std::string_view s, size_t pos, std::uint32_t& value, int maxDigits) {
  value = 0;
  int digits = 0;
  for (; pos < s.size() && HexDigit(s[pos]) >= 0; ++pos, ++digits) {
    if (digits == maxDigits) return kNone;
    value = value * 16 + static_cast<std::uint32_t>(HexDigit(s[pos]));
  }
  return digits > 0 ? pos : kNone;
}

bool OnlyBlanksFrom(std::string_view s, size_t pos) {
  for (; pos < s.size(); ++pos) {
    if (!IsBlank(s[pos])) return false;
  }
  return true;
}

// Parses the data after "name"=; false when it is malformed.
bool ParseData(std::string_view s, RegistryValue& out) {
  out = {};
  size_t pos = 0;
  std::uint32_t type = kRegSz;
  if (s.starts_with("str(")) {
    pos = ParseHex(s, 4, type, 8);
    if (pos == kNone || !s.substr(pos).starts_with("):")) return false;
    pos += 2;
  }
  if (pos < s.size() && s[pos] == '"') {
    std::u16string text;
    const size_t end = Unescape(s, pos + 1, '"', text);
    if (end == kNone || !OnlyBlanksFrom(s, end)) return false;
    text += u'\0';
    out.type = type;
    text::AppendUtf16Le(text, out.data);
    return true;
  }
  if (pos != 0) return false;  // str(N): without a string
  if (s.starts_with("dword:")) {
    std::uint32_t value = 0;
    const size_t end = ParseHex(s, 6, value, 8);
    if (end == kNone || !OnlyBlanksFrom(s, end)) return false;
    out.type = kRegDword;
    for (int i = 0; i < 4; ++i) out.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return true;
  }
  if (s.starts_with("hex:")) {
    type = kRegBinary;
    pos = 4;
  } else if (s.starts_with("hex(")) {
    pos = ParseHex(s, 4, type, 8);
    if (pos == kNone || !s.substr(pos).starts_with("):")) return false;
    pos += 2;
  } else {
    return false;
  }
  out.type = type;
  bool needByte = false;  // after a comma another byte must follow
  while (true) {
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    if (pos == s.size()) return !needByte;
    std::uint32_t byte = 0;
    pos = ParseHex(s, pos, byte, 2);
    if (pos == kNone) return false;
    out.data.push_back(static_cast<std::uint8_t>(byte));
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    if (pos == s.size()) return true;
    if (s[pos] != ',') return false;
    ++pos;
    needByte = true;
  }
}

// The hive's bytes, read as the lines are asked for, so that a search stops reading once the key
// it wants has ended. Only a regular file is read (a FIFO is never waited on, a device never
// opened for reading), and never more than files::kMaxWholeFile bytes.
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

  // The next line without its end, at most limit bytes of it (the rest of a longer line is
  // skipped); false at the end. The view lasts until the next call.
  bool Line(std::string_view& line, size_t limit = kMaxLine) {
    size_t end, seen = 0;
    while ((end = buffer_.find('\n', pos_ + seen)) == kNone) {
      seen = buffer_.size() - pos_;
      if (seen >= limit || !More()) break;
    }
    if (end == kNone && pos_ >= buffer_.size()) return false;
    const size_t stop = end == kNone ? buffer_.size() : end;
    line = std::string_view(buffer_).substr(pos_, std::min(stop - pos_, limit));
    skipRest_ = end == kNone && stop - pos_ >= limit;
    pos_ = end == kNone ? buffer_.size() : end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return true;
  }

 private:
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
      const std::string_view got(chunk, static_cast<size_t>(n));
      if (!skipRest_) {
        buffer_ += got;
        return true;
      }
      // The tail of a line that was cut: dropped up to its end.
      if (const size_t end = got.find('\n'); end != kNone) {
        skipRest_ = false;
        buffer_ += got.substr(end + 1);
        return true;
      }
    }
  }
  void Stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_;
  std::string buffer_;
  size_t pos_ = 0;
  std::uint64_t read_ = 0;
  bool skipRest_ = false;
};

// The file's lines, a line ending in "\" joined with the next (its leading blanks dropped).
class Lines {
 public:
  explicit Lines(HiveFile& file) : file_(file) {}
  // The first line, of which only the header's length is looked at: a file that is no hive costs
  // one read.
  bool First(std::string_view& line) { return file_.Line(line, 64); }
  bool Next(std::string_view& line) {
    if (!file_.Line(line)) return false;
    if (!line.ends_with('\\') || line.starts_with('[')) return true;
    joined_.assign(line.substr(0, line.size() - 1));
    std::string_view more;
    while (file_.Line(more)) {
      while (!more.empty() && IsBlank(more.front())) more.remove_prefix(1);
      const bool goesOn = more.ends_with('\\');
      joined_ += goesOn ? more.substr(0, more.size() - 1) : more;
      if (!goesOn) break;
    }
    line = joined_;
    return true;
  }

 private:
  HiveFile& file_;
  std::string joined_;
};

bool FindValue(const std::string& file, std::string_view key, std::string_view name,
               RegistryValue& out) {
  HiveFile hive(file);
  Lines lines(hive);
  std::string_view line;
  if (!lines.First(line) || line != "WINE REGISTRY Version 2") return false;
  const std::u16string wantedKey = text::ToUtf16(key);
  const std::u16string wantedName = text::ToUtf16(name);
  bool inKey = false;
  bool seenKey = false;
  std::u16string found;
  while (lines.Next(line)) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      if (seenKey) return false;  // the first key of that name has ended
      found.clear();
      inKey = Unescape(line, 1, ']', found) != kNone && EqualNoCase(found, wantedKey);
      seenKey = inKey;
      continue;
    }
    if (!inKey) continue;
    size_t pos = 1;
    found.clear();
    if (line[0] == '"') {
      pos = Unescape(line, 1, '"', found);
      if (pos == kNone) continue;
    } else if (line[0] != '@') {
      continue;
    }
    if (pos >= line.size() || line[pos] != '=' || !EqualNoCase(found, wantedName)) continue;
    if (ParseData(line.substr(pos + 1), out)) return true;
  }
  return false;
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
