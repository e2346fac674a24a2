// Where the Linux layer takes the ANSI code page from, and what it does with bytes that it cannot
// decode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPrefix.h"
#include "platform/Text.h"

namespace pelmora {
namespace {

using test::ScopedEnv;
using test::TestPrefix;

std::string Decode(const std::string& bytes) {
  return text::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// "表" in CP932; in UTF-8 and CP1252 these bytes read differently.
const std::string kCp932 = "\x95\x5C";

TEST(TextDecodePosix, CodePageFromTheLocaleWhenThePrefixNamesNone) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"", "", "ja_JP.UTF-8", "表"},
      {"", "", "ja_JP.eucJP", "表"},
      {"ja_JP", "", "C.UTF-8", "表"},                    // LC_ALL comes first
      {"", "ja_JP.UTF-8", "C.UTF-8", "表"},              // then LC_CTYPE
      {"C.UTF-8", "", "ja_JP.UTF-8", "\xEF\xBF\xBD\\"},  // UTF-8: 0x95 is no character
      {"", "", "en_US.utf8", "\xEF\xBF\xBD\\"},
      {"", "", "en_US.ISO-8859-1", "•\\"},  // anything else: CP1252
      {"", "", "C", "•\\"},
      {"", "", "", "•\\"},
  };
  TestPrefix prefix;  // no system.reg
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcCtype + "|" + c.lang);
    ScopedEnv all("LC_ALL", c.lcAll), ctype("LC_CTYPE", c.lcCtype), lang("LANG", c.lang);
    EXPECT_EQ(Decode(kCp932), c.expected);
  }
}

TEST(TextDecodePosix, ThePrefixCodePageWinsOverTheLocale) {
  ScopedEnv lang("LANG", "C.UTF-8"), all("LC_ALL", std::nullopt);
  TestPrefix prefix;
  prefix.SetCodePage("932");
  EXPECT_EQ(Decode(kCp932), "表");
  prefix.SetCodePage("1252");  // a changed hive is read again
  EXPECT_EQ(Decode(kCp932), "•\\");
  prefix.SetCodePage("65001");
  EXPECT_EQ(Decode("\xE8\xA1\xA8"), "表");
  prefix.SetCodePage("99999");  // a code page iconv does not know: the locale's
  EXPECT_EQ(Decode("\xE8\xA1\xA8"), "表");
  test::WriteBytes(prefix.Path() / "system.reg", "WINE REGISTRY Version 2\n\n[Software] 1\n");
  EXPECT_EQ(Decode("\xE8\xA1\xA8"), "表");
}

TEST(TextDecodePosix, UndecodableBytesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* codePage;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"932", "a\x81", "a" + r},  // a lead byte at the end
      {"932",
       "\x85\x40"
       "b",
       r + "@b"},  // an unassigned pair: the lead byte alone fails
      {"932", "\xA0\xFD", r + r},
      {"1252", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"65001", "a\xC3(\xFF", "a" + r + "(" + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    TestPrefix prefix;
    prefix.SetCodePage(c.codePage);
    EXPECT_EQ(Decode(c.bytes), c.expected);
  }
  // Ill-formed text after a mark, and an odd last byte of UTF-16.
  EXPECT_EQ(Decode("\xEF\xBB\xBF"
                   "a\xFF"),
            "a" + r);
  EXPECT_EQ(Decode(std::string("\xFF\xFE"
                               "a\0b",
                               5)),
            "a" + r);
  EXPECT_EQ(Decode(std::string("\xFF\xFE\x00\xD8", 4)), r);  // a lone surrogate
}

}  // namespace
}  // namespace pelmora
