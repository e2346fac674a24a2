// Text decoding on Linux: byte-order marks as on Windows, ANSI text through iconv in the code
// page that a program running under the same Wine prefix would use.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/Text.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/AsciiCase_posix.h"
#include "platform/posix/WineHive_posix.h"
#include "platform/posix/WinePrefix_posix.h"

namespace pelmora {
namespace {

using posix::StartsWithNoCase;

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The first non-empty of LC_ALL, LC_CTYPE, LANG: the locale that decides the character type.
std::string LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* v = std::getenv(name); v && *v) return v;
  }
  return "";
}

std::string CodePageOfLocale(const std::string& locale) {
  if (StartsWithNoCase(locale, "ja")) return "CP932";
  const size_t dot = locale.find('.');
  if (dot != std::string::npos) {
    std::string_view codeset = std::string_view(locale).substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    if (StartsWithNoCase(codeset, "utf-8") && codeset.size() == 5) return "UTF-8";
    if (StartsWithNoCase(codeset, "utf8") && codeset.size() == 4) return "UTF-8";
  }
  return "CP1252";
}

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
  std::u16string units;
  for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
    units.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
  }
  const std::string digits = text::FromUtf16(units.substr(0, units.find(u'\0')));
  char* end = nullptr;
  const unsigned long cp = std::strtoul(digits.c_str(), &end, 10);
  return !digits.empty() && *end == '\0' ? cp : 0;
}

bool IconvKnows(const std::string& name) {
  const iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == kNoIconv) return false;
  iconv_close(cd);
  return true;
}

void AppendUtf8(char32_t cp, std::string& out) {
  out += text::FromUtf16(std::u16string(1, static_cast<char16_t>(cp)));
}

// Runs in through cd into out. At an invalid or incomplete sequence bad(out, position) appends
// what stands in for it and returns how many input bytes it covers; conversion then goes on.
template <class OnBad>
void Convert(iconv_t cd, std::string_view in, std::string& out, OnBad bad) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buffer[4096];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    const int error = errno;
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && error != E2BIG) {
      const size_t skip =
          std::min(left, std::max<size_t>(1, bad(out, std::string_view(src, left))));
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buffer;
  size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &room);  // the closing shift sequence, if any
  out.append(buffer, static_cast<size_t>(dst - buffer));
}

struct CachedCodePage {
  std::string prefix;
  std::string locale;
  bool hiveExists = false;
  struct timespec mtime {};
  off_t size = 0;
  ino_t inode = 0;
  std::string codePage;
};

}  // namespace

namespace posix {

std::string AnsiCodePage() {
  static std::mutex mutex;
  static CachedCodePage cache;
  const std::string prefix = WinePrefix();
  const std::string locale = LocaleName();
  const std::string hive = prefix + "/system.reg";
  struct stat st {};
  const bool exists = stat(hive.c_str(), &st) == 0;
  std::lock_guard lock(mutex);
  const bool same = !cache.codePage.empty() && cache.prefix == prefix && cache.locale == locale &&
                    cache.hiveExists == exists &&
                    (!exists || (cache.mtime.tv_sec == st.st_mtim.tv_sec &&
                                 cache.mtime.tv_nsec == st.st_mtim.tv_nsec &&
                                 cache.size == st.st_size && cache.inode == st.st_ino));
  if (same) return cache.codePage;
  std::string codePage;
  if (exists) {
    if (const unsigned long acp = AcpOfSystemHive(hive); acp != 0) {
      codePage = IconvNameOfCodePage(acp);
      if (!IconvKnows(codePage)) codePage.clear();
    }
  }
  if (codePage.empty()) codePage = CodePageOfLocale(locale);
  cache = {prefix,
           locale,
           exists,
           exists ? st.st_mtim : timespec{},
           exists ? st.st_size : 0,
           exists ? st.st_ino : 0,
           codePage};
  return codePage;
}

AnsiConverter::AnsiConverter(std::string codePage) : codePage_(std::move(codePage)) {}

AnsiConverter::~AnsiConverter() {
  if (toUtf8_ != kNoIconv) iconv_close(toUtf8_);
  if (fromUtf8_ != kNoIconv) iconv_close(fromUtf8_);
}

std::string AnsiConverter::Decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  if (toUtf8_ == kNoIconv) toUtf8_ = iconv_open("UTF-8", codePage_.c_str());
  if (toUtf8_ == kNoIconv) {
    // A code page iconv lacks: keep ASCII, mark the rest as undecodable.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out += kReplacement;
      }
    }
    return out;
  }
  const bool cp1252 = codePage_ == "CP1252";
  Convert(toUtf8_, bytes, out, [cp1252](std::string& o, std::string_view rest) -> size_t {
    const auto b = static_cast<unsigned char>(rest[0]);
    // Windows maps the five bytes that code page 1252 leaves undefined to the C1 controls.
    if (cp1252 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) {
      AppendUtf8(b, o);
    } else {
      o += kReplacement;
    }
    return 1;
  });
  return out;
}

std::string AnsiConverter::Encode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  if (fromUtf8_ == kNoIconv) fromUtf8_ = iconv_open(codePage_.c_str(), "UTF-8");
  if (fromUtf8_ == kNoIconv) {
    for (const char c : utf8) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  Convert(fromUtf8_, utf8, out, [](std::string& o, std::string_view rest) -> size_t {
    o += '?';
    const auto lead = static_cast<unsigned char>(rest[0]);
    size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t k = 1;
    while (k < len && k < rest.size() && (static_cast<unsigned char>(rest[k]) & 0xC0) == 0x80) ++k;
    return k;
  });
  return out;
}

}  // namespace posix

namespace text {

std::string Decode(const std::vector<std::uint8_t>& bytes) {
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  const size_t size = bytes.size();
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return FromUtf16(ToUtf16(std::string_view(data + 3, size - 3)));  // ill-formed -> U+FFFD
  }
  if (size >= 2 &&
      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    const bool little = bytes[0] == 0xFF;
    std::u16string units;
    units.reserve(size / 2);
    for (size_t i = 2; i + 1 < size; i += 2) {
      const auto lo = little ? bytes[i] : bytes[i + 1];
      const auto hi = little ? bytes[i + 1] : bytes[i];
      units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    if (size % 2 != 0) units.push_back(u'\uFFFD');  // a lone last byte
    return FromUtf16(units);
  }
  return posix::AnsiConverter().Decode(std::string_view(data, size));
}

}  // namespace text
}  // namespace pelmora
