// The system's ANSI code page on Linux: the Wine prefix's when it names one, else the locale's.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf16.h"

namespace pelmora::posix {

struct WindowsCodePage;

// The iconv name of the ANSI code page that a program under the Wine prefix at dir uses ("CP932",
// "CP1252", "UTF-8", ...): its system.reg's, which Wine sets to the code page of each program it
// starts there, when that names one iconv knows; else the one Wine would give a program started
// now (CodePageOfLocale).
std::string CodePageOfPrefix(const std::string& dir);

// The code page of the prefix in use (prefix::InUse). Any thread.
const std::string& AnsiCodePage();

// Converts between UTF-8 and one ANSI code page; the iconv descriptors are opened on first use and
// reused, so a caller converting many short pieces pays for one open. Not thread-safe per object.
class AnsiConverter {
 public:
  explicit AnsiConverter(std::string codePage = AnsiCodePage());
  ~AnsiConverter();
  AnsiConverter(const AnsiConverter&) = delete;
  AnsiConverter& operator=(const AnsiConverter&) = delete;

  // As Windows decodes the code page: by Windows' own tables where a locale can have it (see
  // WindowsCodePage_posix.h), else by iconv's, with U+FFFD for what it cannot decode. The
  // result is valid UTF-8; never throws on bad input.
  std::string Decode(std::string_view bytes);
  // The same text handed to sink in parts of a few kilobytes, so that a huge input is never held
  // decoded. False when sink stopped it.
  bool Decode(std::string_view bytes, const text::TextSink& sink);
  // The same text, and where each piece of it came from: at[i] is the offset in bytes of the
  // character (or stand-in) that begins at offset i of the text, and at[text.size()] is
  // bytes.size(). Slower: for the few texts that are edited byte for byte.
  std::string Decode(std::string_view bytes, std::vector<std::size_t>& at);
  // Characters the code page lacks become "?" (Windows would write a look-alike for some of them).
  std::string Encode(std::string_view utf8);

 private:
  // How many bytes at the start of bytes decode as one piece.
  std::size_t PieceLength(std::string_view bytes);

  std::string codePage_;
  const WindowsCodePage* windows_;  // null: iconv's table alone
  iconv_t toUtf8_ = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf8_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace pelmora::posix
