// Decoding of the files the program reads, one table for both platform layers. Rows in an ANSI
// code page run where that is the system's code page: on Linux a test prefix names it; on Windows
// only the rows of the process's own code page can run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/TestPrefix.h"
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
    {"CP932 bytes with Windows' own characters", "932", "\x80\xA0\xFD\xFE\xFF",
     "\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
    {"CP932 lead byte with an invalid second byte takes it along", "932", "\x81 a\x85\x40|",
     "・a・|"},
    {"CP932 lead byte before a NUL or at the end", "932", std::string("\x81\0\x9F", 3),
     std::string("・\0・", 7)},
    {"CP1252", "1252", "caf\xE9 \x80 \x9F", "café € Ÿ"},
    {"CP1252 undefined bytes are C1 controls", "1252", "\x81\x8D\x8F\x90\x9D",
     "\u0081\u008D\u008F\u0090\u009D"},
    {"CP1252 mark bytes after the start are text", "1252", "a\xEF\xBB\xBF", "aï»¿"},
    // After a UTF-8 mark nothing ill-formed passes through: each broken piece is one U+FFFD.
    {"UTF-8 mark, beyond U+10FFFF", "", "\xEF\xBB\xBF\xF4\x90\x80\x80|", "\uFFFD|"},
    {"UTF-8 mark, five- and six-byte forms", "",
     "\xEF\xBB\xBF\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80",
     "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"UTF-8 mark, surrogate and overlongs", "", "\xEF\xBB\xBF\xED\xA0\x80\xC0\xAF\xE0\x80\xAF",
     "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"UTF-8 mark, a sequence cut short", "", "\xEF\xBB\xBF\xE8\xA1|\xE8", "\uFFFD|\uFFFD"},
    {"UTF-16LE lone surrogates", "", std::string("\xFF\xFE\x00\xDC\x41\x00\x00\xD8", 8),
     "\uFFFDA\uFFFD"},
    {"UTF-16BE odd last byte", "", std::string("\xFE\xFF\x00\x41\x42", 5), "A\uFFFD"},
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
    const std::string decoded = text::Decode(bytes);
    EXPECT_EQ(decoded, c.expected);
    EXPECT_EQ(text::ValidUtf8(decoded), decoded);
  }
}

TEST(TextDecode, ByteOrderMarks) {
  struct MarkCase {
    std::string bytes;
    text::Encoding encoding;
    std::size_t size;
  } cases[] = {
      {.bytes = "\xEF\xBB\xBFx", .encoding = text::Encoding::kUtf8, .size = 3},
      {.bytes = "\xFF\xFE", .encoding = text::Encoding::kUtf16Le, .size = 2},
      {.bytes = std::string("\xFE\xFF\0x", 4), .encoding = text::Encoding::kUtf16Be, .size = 2},
      // A mark cut short is text.
      {.bytes = "\xEF\xBB", .encoding = text::Encoding::kAnsi, .size = 0},
      {.bytes = "\xFE", .encoding = text::Encoding::kAnsi, .size = 0},
      {.bytes = "x\xFF\xFE", .encoding = text::Encoding::kAnsi, .size = 0},
      {.bytes = "", .encoding = text::Encoding::kAnsi, .size = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const text::ByteOrderMark mark = text::FindByteOrderMark(c.bytes);
    EXPECT_EQ(mark.encoding, c.encoding);
    EXPECT_EQ(mark.size, c.size);
  }
}

// Text from outside that was never decoded (a host path, a listed name) before it is printed.
TEST(TextDecode, ValidUtf8ReplacesEveryIllFormedSequence) {
  const std::string r = "\xEF\xBF\xBD";
  struct TextCase {
    std::string in;
    std::string expected;
  } cases[] = {
      {"plain/ascii", "plain/ascii"},
      {"表\U0001F600é", "表\U0001F600é"},
      {"/data/\xFF\xFEname", "/data/" + r + r + "name"},
      {"\xF4\x90\x80\x80", r},
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"\xED\xB0\x80", r},
      {"\xC1\xBF", r + r},
      {"\xE8\xA1", r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::ValidUtf8(c.in), c.expected);
  }
}

TEST(TextDecode, Utf16LeBytesRoundTrip) {
  const std::u16string units = u"A表\U0001F600";
  std::vector<std::uint8_t> bytes{0x01};
  text::AppendUtf16Le(units, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x01, 'A', 0, 0x68, 0x88, 0x3D, 0xD8, 0x00, 0xDE}));
  const std::string_view packed(reinterpret_cast<const char*>(bytes.data()) + 1, bytes.size() - 1);
  EXPECT_EQ(text::Utf16FromBytes(packed, false), units);
}

}  // namespace
}  // namespace pelmora
