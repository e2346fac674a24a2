// INI files on Linux, read and written the way the Windows profile functions treat them, except
// that a write changes only the bytes of the entry it concerns.
//
// Reading: the encoding comes from a byte-order mark (UTF-8, UTF-16LE, UTF-16BE), else the ANSI
// code page, and the text is decoded before it is parsed (a part at a time, so that a huge file is
// never held decoded beside its bytes, and only up to the answer). Lines end at CR, LF or CR LF. A
// section starts at a line "[name]" (up to the last "]"); an entry is a line "key=value", or a key
// alone, which has no value (the default is read). Names match without regard to ASCII case; the
// first matching section, and in it the first matching key, win. Blanks (^Z among them) around
// names and values are dropped, a NUL ends a name or value, and one pair of matching quotes around
// a value is dropped.
//
// Writing: the whole new text replaces the file through files::ReplaceFile (a new file renamed over
// the old one; see there for links, modes and the read-only rule).
#include "platform/posix/Profile_posix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/AsciiCase_posix.h"

namespace pelmora::profile {
namespace {

using posix::AsciiLower;
using posix::EqualNoCase;

constexpr size_t kMaxValue = 2047;  // UTF-16 code units, as the Windows buffer of 2048 holds

using text::Encoding;

// A file as the profile functions parse it. The text is decoded before anything in it is looked
// for, as Windows reads these files: in code page 932 a lead byte takes the byte after it, even a
// line break, a "]", a "=" or a quote. ANSI and UTF-8 files are parsed as UTF-8 (every character
// the parser looks for is ASCII), UTF-16 files as their units.
struct FileText {
  Encoding encoding = Encoding::kAnsi;
  std::string bom;                 // the byte-order mark as found
  std::string raw;                 // ANSI and UTF-8: the bytes after the mark, as they are
  std::string narrow;              // ... and decoded to UTF-8
  std::vector<std::size_t> rawAt;  // when edited: where each offset of narrow comes from in raw
  std::u16string wide;             // UTF-16 text after the mark, in native order
  std::string tail;                // a lone last byte of a UTF-16 file, kept as it was

  bool Wide() const { return encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be; }
};

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A UTF-8 mark's text is decoded as code page 65001 is, which is how Windows reads it.
std::string DecodeNarrow(Encoding encoding, std::string_view raw,
                         std::optional<posix::AnsiConverter>& ansi,
                         std::vector<std::size_t>* rawAt) {
  if (IsAscii(raw)) {  // the usual case: nothing to convert, every byte its own character
    if (rawAt) {
      rawAt->resize(raw.size() + 1);
      for (std::size_t i = 0; i <= raw.size(); ++i) (*rawAt)[i] = i;
    }
    return std::string(raw);
  }
  if (encoding == Encoding::kUtf8 && !rawAt) return text::DecodeUtf8AsWindows(raw);
  if (!ansi) {
    if (encoding == Encoding::kUtf8) {
      ansi.emplace("UTF-8");
    } else {
      ansi.emplace();
    }
  }
  return rawAt ? ansi->Decode(raw, *rawAt) : ansi->Decode(raw);
}

// edited: whether the text is going to be changed (narrow texts then keep where each character
// came from, so that every byte outside the change stays as it was).
FileText Split(const std::vector<std::uint8_t>& bytes, std::optional<posix::AnsiConverter>& ansi,
               bool edited) {
  FileText t;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const text::ByteOrderMark mark = text::FindByteOrderMark(all);
  t.encoding = mark.encoding;
  t.bom = all.substr(0, mark.size);
  const std::string_view rest = all.substr(mark.size);
  if (t.Wide()) {
    t.wide = text::Utf16FromBytes(rest.substr(0, rest.size() & ~std::size_t{1}),
                                  t.encoding == Encoding::kUtf16Be);
    if (rest.size() % 2 != 0) t.tail = rest.substr(rest.size() - 1);
  } else {
    t.raw = rest;
    t.narrow = DecodeNarrow(t.encoding, rest, ansi, edited ? &t.rawAt : nullptr);
  }
  return t;
}

std::vector<std::uint8_t> Join(const FileText& t) {
  std::vector<std::uint8_t> out(t.bom.begin(), t.bom.end());
  if (t.Wide()) {
    out.reserve(out.size() + t.wide.size() * 2 + t.tail.size());
    const bool little = t.encoding == Encoding::kUtf16Le;
    for (const char16_t u : t.wide) {
      const auto lo = static_cast<std::uint8_t>(u & 0xFF);
      const auto hi = static_cast<std::uint8_t>(u >> 8);
      out.push_back(little ? lo : hi);
      out.push_back(little ? hi : lo);
    }
    out.insert(out.end(), t.tail.begin(), t.tail.end());
  } else {
    out.insert(out.end(), t.raw.begin(), t.raw.end());
  }
  return out;
}

// ^Z (the DOS end of file) counts as a blank. Wine drops it wherever blanks are dropped; Windows
// may drop only a final one: we follow Wine.
template <class C>
bool IsBlank(C c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == C(0x1A);
}

// A NUL ends a name or a value as the profile functions see it (follows Wine for names too).
template <class C>
std::basic_string_view<C> UpToNul(std::basic_string_view<C> units) {
  return units.substr(0, units.find(C(0)));
}

template <class C>
bool IsBreak(C c) {
  return c == '\r' || c == '\n';
}

std::string Utf8Of(std::string_view text) {
  return std::string(text);  // narrow texts are decoded already
}
std::string Utf8Of(std::u16string_view units) {
  return text::FromUtf16(units);
}

// Whether a name in the file equals wanted (UTF-8) without regard to ASCII case. ASCII names,
// the usual case, are compared without converting.
template <class C>
bool NameEquals(std::basic_string_view<C> units, std::string_view wanted) {
  if constexpr (sizeof(C) == 1) {
    return EqualNoCase(units, wanted);
  } else {
    for (const C c : units) {
      if (static_cast<std::uint32_t>(c) >= 0x80) return EqualNoCase(Utf8Of(units), wanted);
    }
    if (units.size() != wanted.size()) return false;
    for (size_t i = 0; i < units.size(); ++i) {
      if (AsciiLower(static_cast<char>(units[i])) != AsciiLower(wanted[i])) return false;
    }
    return true;
  }
}

// Where a section and a key stand in a file's text (offsets in code units).
struct Place {
  bool section = false;
  size_t entriesEnd = 0;  // end of the section's last non-blank line (its header when none)
  bool entriesEndAtBreak = false;  // whether a line break follows entriesEnd
  bool key = false;
  bool hasValue = false;  // whether the key's line has a "=": the first key wins even without
  size_t valueBegin = 0;
  size_t valueEnd = 0;
};

template <class C>
Place Find(std::basic_string_view<C> s, std::string_view section, std::string_view key) {
  Place place;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = pos;
    while (end < s.size() && !IsBreak(s[end])) ++end;
    size_t next = end;
    if (next < s.size())
      next += (s[next] == '\r' && next + 1 < s.size() && s[next + 1] == '\n') ? 2 : 1;
    size_t b = pos;
    size_t e = end;
    pos = next;
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    if (b == e) continue;
    if (s[b] == '[') {
      size_t close = e;
      while (close > b + 1 && s[close - 1] != ']') --close;
      if (close > b + 1) {
        if (place.section) break;  // the first matching section has ended
        size_t nb = b + 1;
        size_t ne = close - 1;
        while (nb < ne && IsBlank(s[nb])) ++nb;
        while (ne > nb && IsBlank(s[ne - 1])) --ne;
        if (NameEquals(UpToNul(s.substr(nb, ne - nb)), section)) {
          place.section = true;
          place.entriesEnd = end;
          place.entriesEndAtBreak = end < s.size();
        }
        continue;
      }
    }
    if (!place.section) continue;
    place.entriesEnd = end;
    place.entriesEndAtBreak = end < s.size();
    size_t eq = b;
    while (eq < e && s[eq] != '=') ++eq;
    size_t ne = eq;
    while (ne > b && IsBlank(s[ne - 1])) --ne;
    if (!NameEquals(UpToNul(s.substr(b, ne - b)), key)) continue;
    place.key = true;
    place.hasValue = eq < e;
    place.valueBegin = place.hasValue ? eq + 1 : e;
    while (place.valueBegin < e && IsBlank(s[place.valueBegin])) ++place.valueBegin;
    place.valueEnd = e;
    break;
  }
  return place;
}

// A value's text as the profile functions return it: cut to kMaxValue UTF-16 units.
template <class C>
std::string ValueText(std::basic_string_view<C> value) {
  std::string text = Utf8Of(value);
  if (text.size() > kMaxValue) {  // more bytes than units allowed: cut by UTF-16 units
    const std::u16string units = text::ToUtf16(text);
    if (units.size() > kMaxValue)
      text = text::FromUtf16(std::u16string_view(units).substr(0, kMaxValue));
  }
  return text;
}

bool IsQuote(std::uint32_t c) {
  return c == '"' || c == '\'';
}

template <class C>
std::string ReadIn(std::basic_string_view<C> s, const std::string& section, const std::string& key,
                   const std::string& def) {
  const Place place = Find(s, section, key);
  if (!place.key || !place.hasValue) return def;
  std::basic_string_view<C> value =
      UpToNul(s.substr(place.valueBegin, place.valueEnd - place.valueBegin));
  if (value.size() >= 2 && IsQuote(value[0]) && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return ValueText(value);
}

// Reads a text given in parts as ReadIn reads it whole, keeping of each line only what an answer
// can need: the first units of its names (a longer name cannot match), the first units of its
// value (a longer one is cut), and where its marks stand. Lines end at every CR and every LF: the
// empty line between the two of a CR LF is skipped as every blank line is. Lines that are neither
// a header nor in the wanted section are passed over unread.
template <class C>
class LineReader {
 public:
  LineReader(const std::string& section, const std::string& key)
      : section_(section), key_(key), nameRoom_(std::max(section.size(), key.size())) {}

  // False once the answer is known: nothing after can change it.
  bool Feed(std::basic_string_view<C> part) {
    for (std::size_t at = 0; at < part.size();) {
      if (skip_) {
        while (at < part.size() && !IsBreak(part[at])) ++at;
        if (at == part.size()) break;
      }
      const C c = part[at++];
      if (IsBreak(c)) {
        if (!EndLine()) return false;
      } else {
        Unit(c);
      }
    }
    return true;
  }

  // The answer once the whole text, or as much as Feed wanted, has been given.
  std::string Answer(const std::string& def) {
    if (!done_) EndLine();  // the last line, which no break ends
    return found_ ? answer_ : def;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  // Units of a value kept: enough for kMaxValue UTF-16 units and a quote, whatever they are.
  static constexpr std::size_t kValueRoom = sizeof(C) == 1 ? 4 * (kMaxValue + 4) : kMaxValue + 4;

  // Appends c to units while they are shorter than room.
  static void Keep(std::basic_string<C>& units, std::size_t room, C c) {
    if (units.size() < room) units.push_back(c);
  }

  // One unit of the line, at i_ (offsets count from the line's start).
  void Unit(C c) {
    const bool blank = IsBlank(c);
    if (b_ == kNone) {
      if (blank) {
        ++i_;
        return;
      }
      b_ = i_;
      bracket_ = c == '[';
      if (!bracket_ && !inSection_) {  // neither a header nor an entry of the section
        skip_ = true;
        return;
      }
    }
    if (bracket_ && i_ > b_) {  // a header: its name runs from lb_ to its last "]"
      if (lb_ == kNone && !blank) lb_ = i_;
      if (lb_ != kNone) {
        Keep(header_, nameRoom_ + 1, c);
        if (c == 0 && headerNul_ == kNone) headerNul_ = i_;
      }
      if (c == ']') {
        closed_ = true;
        nameEnd_ = lb_ == i_ ? i_ : lastNonBlank_ + 1;
      }
    }
    if (inSection_) {  // an entry: key up to the first "=", value after it
      if (eq_ == kNone) {
        if (c == '=') {
          eq_ = i_;
          keyEnd_ = i_ == b_ ? b_ : lastNonBlank_ + 1;
        } else {
          Keep(keyName_, nameRoom_ + 1, c);
          if (c == 0 && keyNul_ == kNone) keyNul_ = i_;
        }
      } else {
        if (vb_ == kNone && !blank) vb_ = i_;
        if (vb_ != kNone) {
          Keep(value_, kValueRoom, c);
          if (c == 0 && valueNul_ == kNone) {
            valueNul_ = i_;
            beforeNul_ = previous_;
          }
        }
      }
    }
    if (!blank) {
      lastNonBlank_ = i_;
      lastUnit_ = c;
    }
    previous_ = c;
    ++i_;
  }

  // Whether a name of length units, kept (as far as it fits) in kept, equals wanted.
  bool Matches(const std::basic_string<C>& kept, std::size_t length,
               std::string_view wanted) const {
    // Every unit is a byte at least in UTF-8: a longer name cannot match.
    return length <= nameRoom_ &&
           NameEquals(std::basic_string_view<C>(kept).substr(0, length), wanted);
  }

  // False once the answer is known.
  bool EndLine() {
    bool more = true;
    if (b_ != kNone) {
      const std::size_t e = lastNonBlank_ + 1;  // the end of the line without its blanks
      if (bracket_ && closed_) {
        if (inSection_) {  // the first matching section has ended
          done_ = true;
          more = false;
        } else if (Matches(header_, std::min(nameEnd_, headerNul_) - lb_, section_)) {
          inSection_ = true;
        }
      } else if (inSection_ &&
                 Matches(keyName_, std::min(eq_ == kNone ? e : keyEnd_, keyNul_) - b_, key_)) {
        done_ = true;
        more = false;
        if (eq_ != kNone) {
          found_ = true;
          answer_ = vb_ == kNone ? std::string() : Value(e);
        }
      }
    }
    Reset();
    return more;
  }

  // The value of the line, whose blanks end at e.
  std::string Value(std::size_t e) const {
    const std::size_t length = std::min(e, valueNul_) - vb_;
    std::basic_string_view<C> value =
        std::basic_string_view<C>(value_).substr(0, std::min(length, value_.size()));
    if (length >= 2 && IsQuote(value[0])) {
      const C last = length <= value_.size() ? value.back()
                     : valueNul_ != kNone    ? beforeNul_
                                             : lastUnit_;
      if (last == value[0]) value = value.substr(1, std::min(length - 2, value.size() - 1));
    }
    return ValueText(value);
  }

  void Reset() {
    i_ = 0;
    b_ = kNone;
    bracket_ = skip_ = closed_ = false;
    lastNonBlank_ = 0;
    lastUnit_ = previous_ = beforeNul_ = 0;
    lb_ = headerNul_ = eq_ = keyNul_ = vb_ = valueNul_ = kNone;
    nameEnd_ = keyEnd_ = 0;
    header_.clear();
    keyName_.clear();
    value_.clear();
  }

  const std::string& section_;
  const std::string& key_;
  const std::size_t nameRoom_;  // the longest name that can match, in units
  bool inSection_ = false;      // inside the first section of the wanted name
  bool done_ = false;
  bool found_ = false;
  std::string answer_;

  // The line being read.
  std::size_t i_ = 0;
  std::size_t b_ = kNone;  // its first non-blank unit
  bool bracket_ = false;   // ... is a "["
  bool skip_ = false;      // the rest of the line cannot matter
  std::size_t lastNonBlank_ = 0;
  C lastUnit_ = 0;  // the unit at lastNonBlank_
  C previous_ = 0;
  // As a header: its name's first non-blank unit, first NUL, and end before its last "]" so far.
  std::size_t lb_ = kNone;
  std::size_t headerNul_ = kNone;
  bool closed_ = false;
  std::size_t nameEnd_ = 0;
  std::basic_string<C> header_;  // from lb_, at most nameRoom_ + 1 units
  // As an entry: the first "=", the key's end before it, its first NUL; the value's first
  // non-blank unit, first NUL and the unit before it.
  std::size_t eq_ = kNone;
  std::size_t keyEnd_ = 0;
  std::size_t keyNul_ = kNone;
  std::basic_string<C> keyName_;  // from b_, at most nameRoom_ + 1 units
  std::size_t vb_ = kNone;
  std::size_t valueNul_ = kNone;
  C beforeNul_ = 0;
  std::basic_string<C> value_;  // from vb_, at most kValueRoom units
};

// The line break the file uses first; CR LF for a file without one.
template <class C>
std::string LineBreakOf(std::basic_string_view<C> s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') return "\n";
    if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? "\r\n" : "\r";
  }
  return "\r\n";
}

// One change of a parsed text: [from, to) is replaced by text (UTF-8).
struct Edit {
  size_t from = 0;
  size_t to = 0;
  std::string text;
};

template <class C>
Edit EditFor(std::basic_string_view<C> s, const std::string& section, const std::string& key,
             const std::string& value) {
  const Place place = Find(s, section, key);
  if (place.key) {
    return {place.valueBegin, place.valueEnd, (place.hasValue ? "" : "=") + value};
  }
  const std::string eol = LineBreakOf(s);
  std::string entry = key + "=" + value + eol;
  if (place.section) {
    size_t at = place.entriesEnd;
    if (place.entriesEndAtBreak) {
      at += (s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n') ? 2 : 1;
    } else {
      entry = eol + entry;
    }
    return {at, at, entry};
  }
  const std::string before = !s.empty() && !IsBreak(s.back()) ? eol : "";
  return {s.size(), s.size(), before + "[" + section + "]" + eol + entry};
}

}  // namespace

std::string ReadFromBytes(std::string_view all, const std::string& section, const std::string& key,
                          const std::string& def, std::size_t part) {
  const text::ByteOrderMark mark = text::FindByteOrderMark(all);
  const std::string_view rest = all.substr(mark.size);
  const bool wide = mark.encoding == Encoding::kUtf16Le || mark.encoding == Encoding::kUtf16Be;
  // Read where it lies: ASCII, the usual case, needs no decoding.
  if (!wide && IsAscii(rest)) return ReadIn(rest, section, key, def);
  if (wide) {
    // An odd last byte is no unit of the text.
    const std::string_view units = rest.substr(0, rest.size() & ~std::size_t{1});
    const std::size_t step = 2 * (part == 0 ? std::size_t{16} << 10 : part);
    LineReader<char16_t> reader(section, key);
    for (std::size_t at = 0; at < units.size(); at += step) {
      if (!reader.Feed(
              text::Utf16FromBytes(units.substr(at, step), mark.encoding == Encoding::kUtf16Be))) {
        break;
      }
    }
    return reader.Answer(def);
  }
  LineReader<char> reader(section, key);
  const text::TextSink feed = [&reader, part](std::string_view text) {
    if (part == 0) return reader.Feed(text);
    for (std::size_t at = 0; at < text.size(); at += part) {
      if (!reader.Feed(text.substr(at, part))) return false;
    }
    return true;
  };
  // A UTF-8 mark's text is decoded as code page 65001 is, which is how Windows reads it.
  if (mark.encoding == Encoding::kUtf8) {
    text::DecodeUtf8AsWindows(rest, feed);
  } else {
    posix::AnsiConverter().Decode(rest, feed);
  }
  return reader.Answer(def);
}

std::string ReadFromWholeText(std::string_view all, const std::string& section,
                              const std::string& key, const std::string& def) {
  std::optional<posix::AnsiConverter> ansi;
  const std::vector<std::uint8_t> bytes(all.begin(), all.end());
  const FileText t = Split(bytes, ansi, false);
  return t.Wide() ? ReadIn(std::u16string_view(t.wide), section, key, def)
                  : ReadIn(std::string_view(t.narrow), section, key, def);
}

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!files::ReadWholeFile(path, bytes, error)) return def;
  return ReadFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       section, key, def);
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  const bool exists = stat(files::HostPath(path).c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return false;
  std::string error;
  if (exists && !files::ReadWholeFile(path, bytes, error)) return false;
  std::optional<posix::AnsiConverter> ansi;
  FileText t = Split(bytes, ansi, true);
  if (t.Wide()) {
    const Edit edit = EditFor(std::u16string_view(t.wide), section, key, value);
    t.wide.replace(edit.from, edit.to - edit.from, text::ToUtf16(edit.text));
  } else {
    // A new file is ANSI, as Wine's WritePrivateProfileString makes it: read back the same way.
    const Edit edit = EditFor(std::string_view(t.narrow), section, key, value);
    std::string encoded = edit.text;
    if (t.encoding != Encoding::kUtf8 && !IsAscii(encoded)) {
      if (!ansi) ansi.emplace();
      encoded = ansi->Encode(encoded);
    }
    size_t from = t.rawAt[edit.from];
    if (from == t.raw.size() && !t.narrow.empty()) {
      // A piece cut off by the end of the file (a lone lead byte, a short UTF-8 sequence) takes
      // what follows it: text appended after it would change how it reads. It is written as what
      // it reads as, as Windows, which writes the whole text again, would write it.
      size_t last = t.narrow.size() - 1;
      while (last > 0 && (static_cast<unsigned char>(t.narrow[last]) & 0xC0) == 0x80) --last;
      const std::string piece = t.raw.substr(t.rawAt[last]);
      if (!ansi) ansi.emplace(t.encoding == Encoding::kUtf8 ? "UTF-8" : posix::AnsiCodePage());
      const std::string reads = ansi->Decode(piece);
      if (ansi->Decode(piece + '\r') != reads + '\r') {
        t.raw.replace(t.rawAt[last], piece.size(), ansi->Encode(reads));
        from = t.raw.size();
      }
    }
    t.raw.replace(from, (edit.to == edit.from ? from : t.rawAt[edit.to]) - from, encoded);
  }
  return files::ReplaceFile(path, Join(t));
}

void Flush(const std::string&) {
  // Nothing is held between calls: every write has reached the file when it returns.
}

}  // namespace pelmora::profile
