// Decoding of the files the program reads, one table for both platform layers. Rows in an ANSI
// code page run where that is the system's code page: on Linux a test prefix names it; on Windows
// only the rows of the process's own code page can run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestPrefix.h"
#include "platform/Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora {
namespace {

struct Case {
  const char* what;
  const char* codePage;  // the ANSI code page the row needs; "" for any
  std::string bytes;
  std::string expected;
};

const Case kCases[] = {
    {"UTF-8 mark dropped", "",
     "\xEF\xBB\xBF"
     "C:\\メール\\Inbox",
     "C:\\メール\\Inbox"},
    {"UTF-8 mark alone", "", "\xEF\xBB\xBF", ""},
    {"UTF-16LE mark dropped", "",
     std::string("\xFF\xFE"
                 "A\0\x68\x88\\\0",
                 8),
     "A表\\"},
    {"UTF-16BE mark dropped", "", std::string("\xFE\xFF\0A\x88\x68\0\\", 8), "A表\\"},
    {"UTF-16LE surrogate pair", "", std::string("\xFF\xFE\x42\xD8\xB7\xDF", 6), "𠮷"},
    {"UTF-16 mark alone", "", "\xFF\xFE", ""},
    {"plain ASCII", "", "Inbox\\Sub\r\nOutbox\r\n", "Inbox\\Sub\r\nOutbox\r\n"},
    {"empty", "", "", ""},
    {"CP932 keeps a second byte 0x5C", "932", "\x95\x5C\x83\x5C\\", "表ソ\\"},
    {"CP932 backslash is no yen sign", "932", "C:\\Mail\\~", "C:\\Mail\\~"},
    {"CP932 half-width katakana", "932", "\xB1\xB2", "ｱｲ"},
    {"CP932 wave dash", "932", "\x81\x60", "～"},
    {"CP932 extension characters", "932", "\x87\x40\xFA\x40", "①ⅰ"},
    {"CP1252", "1252", "caf\xE9 \x80 \x9F", "café € Ÿ"},
    {"CP1252 mark bytes after the start are text", "1252", "a\xEF\xBB\xBF", "aï»¿"},
};

TEST(TextDecode, TableOfCases) {
#ifdef _WIN32
  const std::string systemCodePage = std::to_string(GetACP());
#endif
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::TestPrefix prefix;
    if (*c.codePage) {
#ifdef _WIN32
      if (systemCodePage != c.codePage) continue;  // the process's code page is fixed
#else
      prefix.SetCodePage(c.codePage);
#endif
    }
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(text::Decode(bytes), c.expected);
  }
}

}  // namespace
}  // namespace pelmora
