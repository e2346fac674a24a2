// Where the Linux layer takes the ANSI code page from, and what it does with bytes that it cannot
// decode.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixtures/TestPrefix.h"
#include "platform/Text.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/LocaleCodePage_posix.h"

namespace pelmora {
namespace {

using test::ScopedEnv;
using test::TestPrefix;

std::string Decode(const std::string& bytes) {
  return text::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// "表" in CP932; in UTF-8 and CP1252 these bytes read differently.
const std::string kCp932 = "\x95\x5C";

// Checked against GetACP under Wine with the same environment. Each locale that is not C names a
// codeset no machine has, so that none takes, whatever this machine has installed.
TEST(TextDecodePosix, CodePageFromTheLocaleWhenThePrefixNamesNone) {
  struct Case {
    const char* lcAll = "";
    const char* lcCtype = "";
    const char* lang = "";
    const char* expected;
  } cases[] = {
      {.lcAll = "ja_JP.none", .expected = "表"},  // LC_ALL holds where no locale takes
      {.lcAll = "ja_JP.none", .lang = "C.UTF-8", .expected = "表"},
      {.lcAll = "ja.none", .expected = "表"},
      {.lcAll = "ja_JP.none@foo", .expected = "表"},          // codeset and modifier do not count
      {.lcAll = "hi_IN.none", .expected = "\xEF\xBF\xBD\\"},  // no ANSI code page: UTF-8
      {.lcAll = "en_US.UTF-8", .expected = "•\\"},            // a UTF-8 codeset: still 1252
      {.lcAll = "ja_XX.none", .expected = "•\\"},             // no such locale: 1252
      {.lcAll = "C.UTF-8", .lang = "ja_JP.none", .expected = "•\\"},
      // LC_CTYPE and LANG count only when their locale takes, which neither can here.
      {.lcCtype = "ja_JP.none", .expected = "•\\"},
      {.lang = "ja_JP.none", .expected = "•\\"},
      {.lang = "C", .expected = "•\\"},
      {.expected = "•\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcCtype + "|" + c.lang);
    ScopedEnv all("LC_ALL", c.lcAll), ctype("LC_CTYPE", c.lcCtype), lang("LANG", c.lang);
    TestPrefix prefix;  // no system.reg
    EXPECT_EQ(Decode(kCp932), c.expected);
  }
}

// A Unix locale's name as Wine turns it into a Windows locale, and that locale's code page.
TEST(LocaleCodePage, AsWineFormsTheName) {
  struct Case {
    const char* unix;
    const char* windows;
    unsigned codePage;
  } cases[] = {
      {"ja_JP.UTF-8", "ja-JP", 932},
      {"ko_KR.EUC-KR", "ko-KR", 949},
      {"zh_CN.GB18030", "zh-CN", 936},
      {"zh_TW.Big5", "zh-TW", 950},
      {"zh_SG", "zh-SG", 936},
      {"ru_RU.KOI8-R", "ru-RU", 1251},
      {"ru_UA", "ru-UA", 1252},  // a locale without a number of its own
      {"uk_UA.UTF-8", "uk-UA", 1251},
      {"sr_RS", "sr-RS", 1252},
      {"sr_RS@latin", "sr-Latn-RS", 1250},
      {"uz_UZ@cyrillic", "uz-Cyrl-UZ", 1251},
      {"tt_RU@iqtelif", "tt-RU", 1251},
      {"de_DE@euro", "de-DE", 1252},
      {"tg_TJ", "tg-TJ", 1251},  // resolves to tg-Cyrl-TJ
      {"el_GR", "el-GR", 1253},
      {"tr_TR", "tr-TR", 1254},
      {"he_IL", "he-IL", 1255},
      {"fa_IR", "fa-IR", 1256},
      {"lt_LT", "lt-LT", 1257},
      {"vi_VN", "vi-VN", 1258},
      {"th_TH", "th-TH", 874},
      {"pl_PL", "pl-PL", 1250},
      {"ka_GE", "ka-GE", 65001},
      {"JA_jp", "JA-jp", 932},
      {"C", "en-US", 1252},
      {"POSIX", "en-US", 1252},
      {"C.UTF-8", "C", 1252},
      {"ja@", "ja", 932},
      {"", "", 1252},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::WindowsLocaleName(c.unix), c.windows) << c.unix;
    EXPECT_EQ(posix::CodePageOfLocale(c.unix), c.codePage) << c.unix;
  }
  EXPECT_EQ(posix::CodePageOfLocale(std::string(85, 'j')), 1252u);  // longer than Wine takes
}

// The code page key's ACP counts only as the decimal digits Wine writes; anything else leaves
// the locale's code page (here 949, where C7 D1 is one character).
TEST(TextDecodePosix, ThePrefixCodePageIsItsDigits) {
  ScopedEnv lang("LANG", std::nullopt), all("LC_ALL", "ko_KR.none");
  for (const char* acp : {"932", "0932"}) {
    TestPrefix prefix;
    prefix.SetCodePage(acp);
    EXPECT_EQ(Decode("\xC7\xD1"), "ﾇﾑ") << acp;
  }
  for (const char* acp : {" 932", "932 ", "+932", "", "x932", "4294968228"}) {
    TestPrefix prefix;
    prefix.SetCodePage(acp);
    EXPECT_EQ(Decode("\xC7\xD1"), "한") << acp;
  }
}

TEST(TextDecodePosix, ThePrefixCodePageWinsOverTheLocale) {
  ScopedEnv lang("LANG", std::nullopt), all("LC_ALL", "ko_KR.none");  // 949
  TestPrefix prefix;
  prefix.SetCodePage("932");
  EXPECT_EQ(Decode(kCp932), "表");
  prefix.SetCodePage("1252");
  EXPECT_EQ(Decode(kCp932), "•\\");
  prefix.SetCodePage("65001");
  EXPECT_EQ(Decode("\xE8\xA1\xA8"), "表");
  prefix.SetCodePage("99999");  // a code page iconv does not know: the locale's
  EXPECT_EQ(Decode("\xC7\xD1"), "한");
  test::WriteBytes(prefix.Path() / "system.reg", "WINE REGISTRY Version 2\n\n[Software] 1\n");
  prefix.TakeAgain();  // no code page key: the locale's
  EXPECT_EQ(Decode("\xC7\xD1"), "한");
  // Chosen at start: a hive changed while the program runs changes nothing.
  prefix.SetCodePage("932");
  test::WriteBytes(prefix.Path() / "system.reg", test::SystemHive("1252"));
  EXPECT_EQ(Decode(kCp932), "表");
}

// What Windows gives for bytes its tables do not map: the code page's default character, cut
// where Windows cuts it (checked against MultiByteToWideChar under Wine).
TEST(TextDecodePosix, UndecodableBytesAsWindowsReadsThem) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* codePage;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"932", "a\x81", "a・"},  // a lead byte at the end
      {"932",
       "\x85\x40"
       "b",
       "・b"},                              // an unassigned pair is one default character
      {"932", "\x81\x7F\x82\xFF", "・・"},  // so is a pair with an invalid second byte
      {"932", "\xA0\xFD", "\uF8F0\uF8F1"},
      // The other code pages a locale can have (checked over every byte and pair).
      {"874", "\x81\xDB", "\u0081\uF8C1"},  // undefined: a C1 control, or private use
      {"1253", "\xAA", "\uF8F9"},
      {"1255", "\xCA", "\u05BA"},
      {"1257", "\xA1", "\uF8FC"},
      {"936", "\x80\xFF", "€\uF8F5"},
      {"936", "\xAA\xA1\xB0\xA1", "\uE000啊"},  // a private pair, one of iconv's
      {"936", "\x81\x20x\x81", "?x?"},          // no such pair, a lead byte at the end
      {"936", std::string("\x81\0x", 3), std::string("?\0x", 3)},  // a NUL ends no pair
      {"949", "\x80\xC9\xA1\xB0\xA1", "\u0080\uE000가"},
      {"950", "\x81\x40\xA4\x40\xFF", "\uEEB8一\uF8F8"},
      {"65001", "a\xC3(\xFF", "a" + r + "(" + r},
      // Ill-formed UTF-8 without a mark, piece by piece as code page 65001 cuts it.
      {"65001", "\xF4\x90\x80\x80.", r + r + r + "."},  // beyond U+10FFFF
      {"65001", "\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"65001", "\xFC\x84\x80\x80\x80\x80", r + r + r + r + r + r},
      {"65001", "\xED\xA0\x80.\xC0\x80.\xE0\x80\x80", r + r + "." + r + r + "." + r + r},
      {"65001", "\xF0\x9F\x98\x80\xEF\xBF\xBF", "\U0001F600\uFFFF"},
      {"65001", "ab\xE8\xA1", "ab" + r},  // cut off by the end
      {"65001", "\xF0\r\n", r},           // at the end, a short sequence takes what is left
      {"65001", "\xE8\r\n", r + "\r\n"},  // not cut off: it ends before the first wrong byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage + (" " + c.bytes));
    TestPrefix prefix;
    prefix.SetCodePage(c.codePage);
    EXPECT_EQ(Decode(c.bytes), c.expected);
  }
}

// Whatever the bytes, decoded text is valid UTF-8: every one- and two-byte input, and longer
// runs of the bytes that start sequences, in each code page the Linux build decodes itself.
TEST(TextDecodePosix, DecodedTextIsAlwaysValidUtf8) {
  const char* codePages[] = {"CP932", "CP936",  "CP949", "CP950",
                             "CP874", "CP1252", "UTF-8", "EUC-JP"};
  const std::string starts("\x00\x41\x80\x81\x9F\xA0\xBF\xC0\xC2\xE0\xED\xF0\xF4\xF5\xF8\xFC\xFF",
                           17);
  for (const char* codePage : codePages) {
    SCOPED_TRACE(codePage);
    posix::AnsiConverter converter(codePage);
    int bad = 0;
    for (int a = 0; a < 256; ++a) {
      for (int b = -1; b < 256; ++b) {
        std::string bytes(1, static_cast<char>(a));
        if (b >= 0) bytes += static_cast<char>(b);
        const std::string out = converter.Decode(bytes);
        if (text::ValidUtf8(out) != out) ++bad;
      }
    }
    for (const char x : starts) {
      for (const char y : starts) {
        for (const char z : starts) {
          const std::string bytes = {x, y, z, '\x80', '\x80', y};
          const std::string out = converter.Decode(bytes);
          if (text::ValidUtf8(out) != out) ++bad;
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }
}

// A settings file is edited byte for byte through the decoded text: decoding piece by piece must
// give the whole text, and each piece must start where its bytes do (at never goes back, and a
// lead byte's piece covers its second byte even when that is a break).
TEST(TextDecodePosix, DecodingPieceByPieceGivesTheWholeText) {
  const char* codePages[] = {"CP932", "CP936",  "CP949", "CP950",
                             "CP874", "CP1252", "UTF-8", "EUC-JP"};
  const std::string starts("\x00\x0A\x41\x5D\x80\x81\x9F\xA0\xC2\xE0\xED\xF0\xF4\xF8\xFF", 15);
  for (const char* codePage : codePages) {
    SCOPED_TRACE(codePage);
    posix::AnsiConverter converter(codePage);
    int bad = 0;
    for (const char x : starts) {
      for (const char y : starts) {
        for (const char z : starts) {
          const std::string bytes = {x, y, '\x80', z, '\x40', y};
          std::vector<std::size_t> at;
          const std::string text = converter.Decode(bytes, at);
          bool ordered = at.size() == text.size() + 1 && at.back() == bytes.size();
          for (std::size_t i = 1; ordered && i < at.size(); ++i) ordered = at[i - 1] <= at[i];
          if (text != converter.Decode(bytes) || !ordered) ++bad;
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }
  posix::AnsiConverter cp932("CP932");
  std::vector<std::size_t> at;
  EXPECT_EQ(cp932.Decode("a\x81\nb", at), "a・b");
  EXPECT_EQ(at, (std::vector<std::size_t>{0, 1, 1, 1, 3, 4}));
}

// A long text is decoded in slices and handed on in parts: together they are the text decoded
// piece by piece, each part is whole characters, and a sink that wants no more stops it.
TEST(TextDecodePosix, ALongTextIsDecodedInPartsAsWhole) {
  std::mt19937 random(31);
  const std::string starts("\x00\x0A\x0D\x41\x5D\x80\x81\x8E\x93\x9F\xA0\xC2\xE0\xED\xF0\xFA\xFF",
                           17);
  std::string bytes;
  while (bytes.size() < (150u << 10)) bytes += starts[random() % starts.size()];
  for (const char* codePage : {"CP932", "CP1252", "UTF-8", "EUC-JP"}) {
    SCOPED_TRACE(codePage);
    posix::AnsiConverter converter(codePage);
    std::vector<std::size_t> at;
    const std::string pieceByPiece = converter.Decode(bytes, at);
    std::string whole;
    std::size_t parts = 0;
    bool wholeCharacters = true;
    EXPECT_TRUE(converter.Decode(bytes, [&](std::string_view part) {
      wholeCharacters = wholeCharacters && text::ValidUtf8(part) == part;
      whole += part;
      ++parts;
      return true;
    }));
    EXPECT_EQ(whole, pieceByPiece);
    EXPECT_GT(parts, 2u);
    EXPECT_TRUE(wholeCharacters);
    std::size_t calls = 0;
    EXPECT_FALSE(converter.Decode(bytes, [&calls](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
  }
}

// Writing in the ANSI code page (the settings file): what Windows writes where iconv differs.
TEST(TextDecodePosix, EncodeAsWindowsWrites) {
  struct Case {
    const char* codePage;
    std::string text;
    std::string expected;
  } cases[] = {
      {"CP932", "表ソ\\", "\x95\x5C\x83\x5C\\"},
      {"CP932", "\u0080\uF8F0\uF8F1\uF8F2\uF8F3", "\x80\xA0\xFD\xFE\xFF"},
      {"CP932", "a\u2014b\u301C\u2212", "a?b??"},  // iconv's extras, which Windows lacks
      {"CP932", "\U0001F600", "?"},
      {"CP1252", "\u0081\u008D\u008F\u0090\u009D€é", "\x81\x8D\x8F\x90\x9D\x80\xE9"},
      {"CP1252", "表", "?"},
      {"UTF-8", "表\xF8\x88\x80\x80\x80",
       "表\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage + (" " + c.text));
    posix::AnsiConverter converter(c.codePage);
    const std::string encoded = converter.Encode(c.text);
    EXPECT_EQ(encoded, c.expected);
    if (encoded.find('?') == std::string::npos && c.text.find('\xF8') == std::string::npos) {
      EXPECT_EQ(converter.Decode(encoded), c.text);  // what Windows writes, it reads back
    }
  }
}

}  // namespace
}  // namespace pelmora
