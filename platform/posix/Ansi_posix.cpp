// The ANSI code page on Linux: which one a program under the same Wine prefix would use, and
// conversion through iconv's tables with what Windows does differently on top.
#include "platform/posix/Ansi_posix.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "platform/Prefix.h"
#include "platform/Text.h"
#include "platform/posix/AsciiCase_posix.h"
#include "platform/posix/LocaleCodePage_posix.h"
#include "platform/posix/WindowsCodePage_posix.h"
#include "platform/posix/WineHive_posix.h"

namespace pelmora {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

std::string IconvNameOfCodePage(unsigned long cp) {
  switch (cp) {
    case 65001:
      return "UTF-8";
    case 20127:
      return "ASCII";
    case 20932:
      return "EUC-JP";
    case 28591:
      return "ISO-8859-1";
    default:
      return "CP" + std::to_string(cp);
  }
}

// The "ACP" value of the prefix's code page key, or 0.
unsigned long AcpOfSystemHive(const std::string& file) {
  RegistryValue value;
  if (!posix::ReadHiveValue(file, "System\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP",
                            value) ||
      value.type != kRegSz) {
    return 0;
  }
  const std::u16string units = text::Utf16FromBytes(
      std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()), false);
  // Decimal digits only, as Wine writes them: no blank, sign or other text around them.
  const std::string digits = text::FromUtf16(units.substr(0, units.find(u'\0')));
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::stoul(digits);
}

bool IconvKnows(const std::string& name) {
  const iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == kNoIconv) return false;
  iconv_close(cd);
  return true;
}

// The code pages whose writing differs from iconv's (Encode's rules), and UTF-8, which decodes
// its own way.
enum class Table { kOther, kCp932, kCp1252, kUtf8 };

Table TableOf(std::string_view codePage) {
  if (posix::EqualNoCase(codePage, "CP932")) return Table::kCp932;
  if (posix::EqualNoCase(codePage, "CP1252")) return Table::kCp1252;
  if (posix::EqualNoCase(codePage, "UTF-8") || posix::EqualNoCase(codePage, "UTF8")) {
    return Table::kUtf8;
  }
  return Table::kOther;
}

// A character and the single byte Windows writes for it where iconv writes another or none.
struct EncodeRule {
  char32_t character;
  char byte;
};

constexpr EncodeRule kEncode932[] = {
    {0x0080, '\x80'},
    {0xF8F0, '\xA0'},
    {0xF8F1, '\xFD'},
    {0xF8F2, '\xFE'},
    {0xF8F3, '\xFF'},
    // iconv's CP932 also writes these, which Windows' table lacks.
    {0x2014, '?'},
    {0x2016, '?'},
    {0x203E, '?'},
    {0x2212, '?'},
    {0x301C, '?'},
};
constexpr EncodeRule kEncode1252[] = {
    {0x0081, '\x81'}, {0x008D, '\x8D'}, {0x008F, '\x8F'}, {0x0090, '\x90'}, {0x009D, '\x9D'},
};

// The character that starts utf8 and its length in bytes; a malformed start gives 0 and 1.
char32_t FirstCharacter(std::string_view utf8, std::size_t& length) {
  const std::u16string units = text::ToUtf16(utf8.substr(0, 4));
  const char32_t first = units.empty() ? 0 : units[0];
  length = first < 0x80 ? 1 : first < 0x800 ? 2 : first >= 0xD800 && first <= 0xDBFF ? 4 : 3;
  if (first == 0xFFFD && !utf8.starts_with("\xEF\xBF\xBD")) length = 1;
  return first == 0xFFFD ? 0 : first;
}

// A decoded text is handed on in parts of about this many bytes; iconv is given slices of the
// input of kSlice bytes.
constexpr std::size_t kPart = 16 << 10;
constexpr std::size_t kSlice = 64 << 10;

struct KeepAll {
  bool operator()(std::string&) const { return true; }
};

// Runs in through cd into out. At an invalid or incomplete sequence bad(out, position) appends
// what stands in for it and returns how many input bytes it covers; conversion then goes on.
// Whenever out holds kPart bytes or more, part(out) may hand them on (and clear out); it returns
// false to stop, and so does Convert.
template <class OnBad, class OnPart = KeepAll>
bool Convert(iconv_t cd, std::string_view in, std::string& out, OnBad bad, OnPart part = {}) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buffer[4096];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    // A slice of the input at a time: a checking build's iconv looks over all the input it is
    // given at every call, which made a huge input cost its size squared.
    const size_t slice = std::min(left, kSlice);
    size_t sliceLeft = slice;
    const size_t r = iconv(cd, &src, &sliceLeft, &dst, &room);
    const int error = errno;
    left -= slice - sliceLeft;
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // A sequence cut off by the slice's end, not the input's, is whole in the next slice.
    const bool cutBySlice = error == EINVAL && sliceLeft < left;
    if (r == static_cast<size_t>(-1) && error != E2BIG && !cutBySlice) {
      const size_t skip =
          std::min(left, std::max<size_t>(1, bad(out, std::string_view(src, left))));
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (out.size() >= kPart && !part(out)) return false;
  }
  char* dst = buffer;
  size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &room);  // the closing shift sequence, if any
  out.append(buffer, static_cast<size_t>(dst - buffer));
  return true;
}

// Where a slice of about kPart bytes at the start of bytes ends without cutting a piece of page:
// after a byte that is no lead byte (a piece ends there, whether it began there or before it), or,
// where lead bytes run on, found piece by piece.
std::size_t SliceEnd(const posix::WindowsCodePage& page, std::string_view bytes) {
  if (bytes.size() <= kPart) return bytes.size();
  for (std::size_t q = kPart - 1; q < kPart + 16 && q < bytes.size(); ++q) {
    const char probe[] = {bytes[q], 'x'};
    if (posix::PieceLength(page, std::string_view(probe, 2)) == 1) return q + 1;
  }
  std::size_t end = 0;
  while (end < kPart) end += posix::PieceLength(page, bytes.substr(end));
  return end;
}

}  // namespace

namespace posix {

std::string CodePageOfPrefix(const std::string& dir) {
  if (const unsigned long acp = AcpOfSystemHive(dir + "/system.reg"); acp != 0) {
    if (std::string codePage = IconvNameOfCodePage(acp); IconvKnows(codePage)) return codePage;
  }
  return IconvNameOfCodePage(CodePageOfLocale(SystemLocaleName()));
}

const std::string& AnsiCodePage() {
  return prefix::InUse().codePage;
}

AnsiConverter::AnsiConverter(std::string codePage)
    : codePage_(std::move(codePage)), windows_(FindWindowsCodePage(codePage_)) {}

AnsiConverter::~AnsiConverter() {
  if (toUtf8_ != kNoIconv) iconv_close(toUtf8_);
  if (fromUtf8_ != kNoIconv) iconv_close(fromUtf8_);
}

std::string AnsiConverter::Decode(std::string_view bytes) {
  // iconv's UTF-8 passes through forms beyond U+10FFFF and five- and six-byte forms.
  if (TableOf(codePage_) == Table::kUtf8) return text::DecodeUtf8AsWindows(bytes);
  std::string out;
  if (windows_ != nullptr) {
    posix::Decode(*windows_, bytes, out);
    return out;
  }
  out.reserve(bytes.size());
  Decode(bytes, [&out](std::string_view part) {
    out += part;
    return true;
  });
  return out;
}

bool AnsiConverter::Decode(std::string_view bytes, const text::TextSink& sink) {
  if (TableOf(codePage_) == Table::kUtf8) return text::DecodeUtf8AsWindows(bytes, sink);
  std::string out;
  if (windows_ != nullptr) {
    // Slices that end where a piece ends decode, one after the other, as the whole does.
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = SliceEnd(*windows_, bytes.substr(at));
      out.clear();
      posix::Decode(*windows_, bytes.substr(at, length), out);
      if (!sink(out)) return false;
      at += length;
    }
    return true;
  }
  out.reserve(std::min(bytes.size() * 3, 2 * kPart));  // no byte takes more than 3 in UTF-8
  if (toUtf8_ == kNoIconv) toUtf8_ = iconv_open("UTF-8", codePage_.c_str());
  if (toUtf8_ == kNoIconv) {
    // A code page iconv lacks: keep ASCII, mark the rest as undecodable.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out += kReplacement;
      }
      if (out.size() >= kPart) {
        if (!sink(out)) return false;
        out.clear();
      }
    }
    return out.empty() || sink(out);
  }
  const bool whole = Convert(
      toUtf8_, bytes, out,
      [](std::string& o, std::string_view) {
        o += kReplacement;
        return 1;
      },
      [&sink](std::string& o) {
        const bool more = sink(o);
        o.clear();
        return more;
      });
  return whole && (out.empty() || sink(out));
}

std::size_t AnsiConverter::PieceLength(std::string_view bytes) {
  const Table table = TableOf(codePage_);
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (table == Table::kUtf8) return text::Utf8PieceAsWindows(bytes);
  if (windows_ != nullptr) return posix::PieceLength(*windows_, bytes);
  if (b < 0x80) return 1;
  // Another code page: the shortest start that iconv does not find incomplete.
  if (toUtf8_ == kNoIconv) toUtf8_ = iconv_open("UTF-8", codePage_.c_str());
  if (toUtf8_ == kNoIconv) return 1;
  for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
    iconv(toUtf8_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(bytes.data());
    std::size_t left = length;
    char buffer[64];
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    if (iconv(toUtf8_, &src, &left, &dst, &room) != static_cast<std::size_t>(-1)) return length;
    if (errno != EINVAL) return 1;
  }
  return 1;
}

std::string AnsiConverter::Decode(std::string_view bytes, std::vector<std::size_t>& at) {
  std::string out;
  at.clear();
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t length = std::min(bytes.size() - from, PieceLength(bytes.substr(from)));
    out += Decode(bytes.substr(from, length));
    at.resize(out.size(), from);
    from += length;
  }
  at.push_back(bytes.size());
  return out;
}

std::string AnsiConverter::Encode(std::string_view utf8) {
  const Table table = TableOf(codePage_);
  if (table == Table::kUtf8) return text::ValidUtf8(utf8);
  std::string out;
  out.reserve(utf8.size());
  if (fromUtf8_ == kNoIconv) fromUtf8_ = iconv_open(codePage_.c_str(), "UTF-8");
  if (fromUtf8_ == kNoIconv) {
    for (const char c : utf8) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  const auto convert = [this, &out](std::string_view run) {
    Convert(fromUtf8_, run, out, [](std::string& o, std::string_view rest) -> size_t {
      o += '?';
      const auto lead = static_cast<unsigned char>(rest[0]);
      size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      size_t k = 1;
      while (k < len && k < rest.size() && (static_cast<unsigned char>(rest[k]) & 0xC0) == 0x80) {
        ++k;
      }
      return k;
    });
  };
  const std::span<const EncodeRule> rules = table == Table::kCp932 ? std::span(kEncode932)
                                            : table == Table::kCp1252
                                                ? std::span(kEncode1252)
                                                : std::span<const EncodeRule>();
  // Runs of text without a character of the rules go to iconv whole.
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < utf8.size() && !rules.empty();) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 1;
    const char32_t character = FirstCharacter(utf8.substr(at), length);
    const auto rule = std::find_if(rules.begin(), rules.end(), [character](const EncodeRule& r) {
      return r.character == character;
    });
    if (rule != rules.end()) {
      convert(utf8.substr(runStart, at - runStart));
      out += rule->byte;
      runStart = at + length;
    }
    at += length;
  }
  convert(utf8.substr(runStart));
  return out;
}

}  // namespace posix

}  // namespace pelmora
