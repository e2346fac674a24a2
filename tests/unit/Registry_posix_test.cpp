// What only the Linux registry stand-in meets: hives written by hand or broken, and the prefix's
// place without HOME. (What Wine itself writes is read in the shared table, Registry_test.cpp.)
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/AsNobody_posix.h"
#include "fixtures/TestPrefix.h"
#include "platform/Prefix.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "scan/DataDir.h"

namespace pelmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Spells the text as REG_SZ data is expected to come back: two bytes a unit, low byte first, then
// a zero unit. For u"ok" that is 6F 00 6B 00 00 00, so a comparison with it also checks that the
// terminator is counted in the data.
Bytes Utf16z(std::u16string_view text) {
  Bytes out;
  for (const char16_t u : text) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Three ways of having no readable hive must all give kMissing: a prefix folder that does not
// exist, a prefix without user.reg, and a user.reg with a foreign first line. The inner block ends
// the first TestPrefix before the second one is made.
TEST(RegistryPosixHandwritten, MissingPrefixFileOrHeaderReadsAsMissing) {
  RegistryValue out;
  {
    test::TestPrefix prefix;
    prefix::Use(prefix::At(test::Utf8(prefix.Path() / "none")));
    EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
  }
  test::TestPrefix prefix;
  EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
  // The key and the value are well formed, so only the header line can account for kMissing here.
  test::WriteBytes(prefix.Path() / "user.reg", "REGEDIT4\n\n[Software] 1\n\"x\"=\"y\"\n");
  EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
}

// Lines written by hand or broken, read as wineserver reads them: the mail client under Wine sees
// what it parsed. A malformed line is skipped; the last line of a value decides.
TEST(RegistryPosixHandwritten, LinesAreReadAsWineserverReadsThem) {
  // The doubled escapes put two backslashes in the file, which stand for one in the key:
  // [Software\\Bad] is Software\Bad. Order matters in this hive. The section without a closing
  // bracket follows Bad, so its "Good" would show up if it were credited to either key, and Bad
  // opens again after Sub to show that both sections add to one key. The wrapped values come last
  // because a trailing backslash takes in the line below it.
  test::TestPrefix prefix;
  test::WriteBytes(prefix.Path() / "user.reg",
                   "WINE REGISTRY Version 2\r\n"
                   ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\r\n"
                   "\r\n#arch=win64\r\n\r\n"
                   "[Software\\\\Bad] 1700000000\r\n"
                   "#time=1d9f0e0a5b3c2d1\r\n"
                   "\"NoEquals\"\r\n"
                   "\"Unclosed=\"x\"\r\n"
                   "\"BadDword\"=dword:xyz\r\n"
                   "\"LongDword\"=dword:123456789\r\n"
                   "\"BadHex\"=hex:0g,12\r\n"
                   "\"TrailingComma\"=hex:01,\r\n"
                   "\"BadType\"=str(2:\"x\"\r\n"
                   "\"NoData\"=str(2):\r\n"
                   "\"OpenString\"=\"abc\r\n"
                   "\"Junk\"=\"a\"b\r\n"
                   "\"Unknown\"=qword:1\r\n"
                   "\"Dup\"=\"first\"\r\n"
                   "\"Dup\"=\"second\"\r\n"
                   "\"OddText\"=hex(1):41,00,42\r\n"
                   "\"NoDigits\"=\"\\x!\"\r\n"
                   "\"Good\"=\"ok\"\r\n"
                   "[Software\\\\Unclosed\r\n"
                   "\"Good\"=\"wrong key\"\r\n"
                   "[Software\\\\Bad\\\\Sub] 1700000000\r\n"
                   "\"Good\"=\"sub\"\r\n"
                   "[Software\\\\Bad] 1700000001\r\n"
                   "\"Later\"=\"a second section of the same key\"\r\n"
                   "[Software\\\\Wrapped] 1700000000\r\n"
                   "\"Hex\"=hex:01,02,\\\r\n"
                   "  03,04\r\n"
                   "\"Swallowed\"=hex:05\\\r\n"
                   "\"Taken\"=\"as the line above's data\"\r\n"
                   "\"Cut\"=hex:01,\\");
  // Data that is set must be found byte for byte; nullopt means the value must read as missing.
  // LongDword has nine digits, 123456789, of which the low 32 bits stay: 0x23456789, stored as 89
  // 67 45 23. BadDword has no valid digit and reads as 0 rather than missing. OddText keeps its
  // odd count of three bytes, with no terminator added. Swallowed continues into the line of
  // Taken, which is no hex, so both are lost.
  struct Case {
    const char* key;
    const char* name;
    std::optional<Bytes> data;
  } cases[] = {
      {"Software\\Bad", "Good", Utf16z(u"ok")},
      {"Software\\Bad", "Dup", Utf16z(u"second")},
      {"Software\\Bad", "NoDigits", Utf16z(u"x!")},
      {"Software\\Bad", "OddText", Bytes{0x41, 0x00, 0x42}},
      {"Software\\Bad", "Later", Utf16z(u"a second section of the same key")},
      {"Software\\Bad", "BadDword", Bytes{0, 0, 0, 0}},
      {"Software\\Bad", "LongDword", Bytes{0x89, 0x67, 0x45, 0x23}},
      {"Software\\Bad", "TrailingComma", Bytes{1}},
      {"Software\\Bad", "Junk", Utf16z(u"a")},
      {"Software\\Bad\\Sub", "Good", Utf16z(u"sub")},
      {"Software\\Wrapped", "Hex", Bytes{1, 2, 3, 4}},
      {"Software\\Wrapped", "Cut", std::nullopt},
      {"Software\\Wrapped", "Swallowed", std::nullopt},
      {"Software\\Wrapped", "Taken", std::nullopt},
      {"Software\\Unclosed", "Good", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryValue out;
    const RegistryRead read = SystemRegistry().Read(c.key, c.name, out);
    // ASSERT leaves the whole test at the first mismatch, so the cases after it are not run.
    ASSERT_EQ(read, c.data ? RegistryRead::kFound : RegistryRead::kMissing);
    if (c.data) {
      EXPECT_EQ(out.data, *c.data);
    }
  }
  // Lines of the same section that must yield no value at all. In "Unclosed the name's quote
  // closes only after the equals sign, so no value of that name comes about. BadDword is not
  // listed, as it does read as a value.
  for (const char* name :
       {"NoEquals", "Unclosed", "BadHex", "BadType", "NoData", "OpenString", "Unknown"}) {
    RegistryValue out;
    EXPECT_EQ(SystemRegistry().Read("Software\\Bad", name, out), RegistryRead::kMissing) << name;
  }
}

// The mail client's DataDir in hand-edited forms, each a whole user.reg: what wineserver makes of
// it. Found is "C:\pm\data\" as REG_SZ unless said otherwise.
TEST(RegistryPosixHandwritten, DataDirFormsAsWineserverReadsThem) {
  const std::string kHead =
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n";
  const std::string kKey = "[Software\\\\RimArts\\\\B2\\\\Settings] 1700000000\n";
  // kGood and kOther differ in one letter, data against datb, so the answer shows which of two
  // lines was taken.
  const std::string kGood = "\"DataDir\"=\"C:\\\\pm\\\\data\\\\\"\n";
  const std::string kOther = "\"DataDir\"=\"C:\\\\pm\\\\datb\\\\\"\n";
  // The same text as kGood in UTF-16LE with its terminator. Its first seven characters are
  // "hex(1):", which the cases cut off with substr(7) to put another spelling of the type before
  // the same bytes.
  const std::string kHex =
      "hex(1):43,00,3a,00,5c,00,70,00,6d,00,5c,00,64,00,61,00,74,00,61,00,5c,00,00,00";
  const std::u16string kData = u"C:\\pm\\data\\";
  // How much of the result is compared: kData_ checks REG_SZ and the text of kData, kDatb only the
  // data, kDword only the type, kNoType only that the type is 0, and kFound the type and text
  // given in the case itself.
  enum Answer { kData_, kDatb, kNone, kDword, kNoType, kFound };
  struct Case {
    const char* name;
    std::string body;  // after the header
    Answer answer;
    std::u16string text = {};  // kFound: the text
    // Read only for kFound; the str(2): case sets it to kRegExpandSz.
    std::uint32_t type = kRegSz;
  };
  // A NUL within a literal would end it when it is appended as a C string, and the rest of the
  // line would be lost, so the byte is joined on as a string of its own.
  const std::string nul(1, '\0');
  // Rules worth keeping in mind: a trailing backslash continues hex data only, not a comment, a
  // #time line or a text value. A type is cut to 32 bits, so hex(100000001): is type 1. A
  // malformed repeat does not leave the earlier value standing. A raw byte that is not UTF-8 is
  // dropped, so dat, E9, a reads as data; that literal is split because \xE9a would be taken as
  // one escape.
  const Case cases[] = {
      {"blank before =", kKey + "\"DataDir\" =\"C:\\\\pm\\\\data\\\\\"\n", kData_},
      {"blank after =", kKey + "\"DataDir\"= \"C:\\\\pm\\\\data\\\\\"\n", kData_},
      {"blank at the value line's start", kKey + " \t" + kGood, kData_},
      {"blank at the key line's start", "  " + kKey + kGood, kData_},
      {"text after the closing quote", kKey + "\"DataDir\"=\"C:\\\\pm\\\\data\\\\\"x\n", kData_},
      {"a NUL after the closing quote",
       kKey + "\"DataDir\"=\"C:\\\\pm\\\\data\\\\\"" + nul + "junk\n", kData_},
      {"str:", kKey + "\"DataDir\"=str:\"C:\\\\pm\\\\data\\\\\"\n", kData_},
      {"str(2):", kKey + "\"DataDir\"=str(2):\"C:\\\\pm\\\\data\\\\\"\n", kFound, kData,
       kRegExpandSz},
      {"hex, a trailing comma", kKey + "\"DataDir\"=" + kHex + ",\n", kData_},
      {"hex, a 3-digit byte",
       kKey + "\"DataDir\"=hex(1):043,00,3a,00,5c,00,70,00,6d,00,5c,00,"
              "64,00,61,00,74,00,61,00,5c,00,00,00\n",
       kData_},
      {"hex, blanks between bytes",
       kKey + "\"DataDir\"=hex(1):43 00 3a 00 5c 00 70 00 6d 00 5c 00 64 00 61 00 74 00 61 00 "
              "5c 00 00 00\n",
       kData_},
      {"hex(0x1):", kKey + "\"DataDir\"=hex(0x1):" + kHex.substr(7) + "\n", kData_},
      {"hex( 1):", kKey + "\"DataDir\"=hex( 1):" + kHex.substr(7) + "\n", kData_},
      {"hex(100000001):", kKey + "\"DataDir\"=hex(100000001):" + kHex.substr(7) + "\n", kData_},
      {"hex wrapped, a blank after the backslash",
       kKey + "\"DataDir\"=hex(1):43,00,3a,00,5c,00,70,00,6d,00,5c,00,\\ \n"
              "  64,00,61,00,74,00,61,00,5c,00,00,00\n",
       kData_},
      {"hex wrapped, more after the backslash",
       kKey + "\"DataDir\"=hex(1):43,00,3a,00,5c,00,70,00,6d,00,5c,00,\\\\x\n"
              "  64,00,61,00,74,00,61,00,5c,00,00,00\n",
       kData_},
      {"hex wrapped at the file's end",
       kKey + "\"DataDir\"=hex(1):43,00,3a,00,5c,00,70,00,6d,00,5c,00,\\\n", kNone},
      {"hex wrapped, no comma before the backslash",
       kKey + "\"DataDir\"=hex(1):43,00,3a,00,5c,00,70,00,6d,00,5c,00\\\n"
              "  64,00,61,00,74,00,61,00,5c,00,00,00\n",
       kData_},
      {"a doubled separator in the key", "[Software\\\\\\\\RimArts\\\\B2\\\\Settings] 1\n" + kGood,
       kData_},
      {"a separator ending the key", "[Software\\\\RimArts\\\\B2\\\\Settings\\\\] 1\n" + kGood,
       kData_},
      {"a comment ending in a backslash", kKey + ";\\\n" + kGood, kData_},
      {"a time line ending in a backslash", kKey + "#time=1d9\\\n" + kGood, kData_},
      {"a text line ending in a backslash", kKey + "\"X\"=\"\\\n" + kGood, kData_},
      {"DataDir only in the key's second section",
       kKey + "\"Other\"=\"x\"\n[Software\\\\Other] 1\n" + kKey + kGood, kData_},
      {"a line of more than 1 MiB",
       kKey + "\"DataDir\"=\"C:\\\\pm\\\\data\\\\\\0" + std::string((1 << 20) + 10, 'x') + "\"\n",
       kFound, std::u16string(kData) + u'\0' + std::u16string((1 << 20) + 10, u'x')},
      {"str(1):", kKey + "\"DataDir\"=str(1):\"C:\\\\pm\\\\data\\\\\"\n", kNone},
      {"str(02):", kKey + "\"DataDir\"=str(02):\"C:\\\\pm\\\\data\\\\\"\n", kNone},
      {"str(4):", kKey + "\"DataDir\"=str(4):\"C:\\\\pm\\\\data\\\\\"\n", kNone},
      {"a NUL inside the quotes", kKey + "\"DataDir\"=\"C:\\\\pm\\\\data\\\\" + nul + "\"\n",
       kNone},
      {"dword: without digits", kKey + "\"DataDir\"=dword:\n", kDword},
      {"dword:zz", kKey + "\"DataDir\"=dword:zz\n", kDword},
      {"dword of 9 digits", kKey + "\"DataDir\"=dword:123456789\n", kDword},
      {"dword:0x10", kKey + "\"DataDir\"=dword:0x10\n", kDword},
      {"hex() without a type", kKey + "\"DataDir\"=hex():00\n", kNoType},
      {"DataDir twice: the last wins", kKey + kGood + kOther, kDatb},
      {"the section twice: the last wins", kKey + kGood + kKey + kOther, kDatb},
      {"a malformed repeat", kKey + kGood + "\"DataDir\"=hex:z\n", kNone},
      {"a raw byte that is not UTF-8", kKey + "\"DataDir\"=\"C:\\\\pm\\\\d\xE9\\\\\"\n", kFound,
       u"C:\\pm\\d\\"},
      {"a raw byte that is not UTF-8 before a letter",
       kKey + "\"DataDir\"=\"C:\\\\pm\\\\dat\xE9"
              "a\\\\\"\n",
       kData_},
      {"raw UTF-8", kKey + "\"DataDir\"=\"C:\\\\pm\\\\d\xC3\xA9\\\\\"\n", kFound,
       u"C:\\pm\\d\u00e9\\"},
      {"a value before any key", kGood + kKey, kNone},
      {"a key line without its closing bracket", "[Software\\\\RimArts\\\\B2\\\\Settings\n" + kGood,
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new prefix for each case, so that no answer can come from the hive of the case before.
    test::TestPrefix prefix;
    test::WriteBytes(prefix.Path() / "user.reg", kHead + c.body);
    RegistryValue out;
    const RegistryRead read = SystemRegistry().Read(kDataDirKey, kDataDirValue, out);
    // Settled before the ASSERT below, which demands a found value; the switch therefore has
    // nothing to check for kNone.
    if (c.answer == kNone) {
      EXPECT_EQ(read, RegistryRead::kMissing);
      continue;
    }
    ASSERT_EQ(read, RegistryRead::kFound);
    switch (c.answer) {
      case kData_:
        EXPECT_EQ(out.type, kRegSz);
        EXPECT_EQ(out.data, Utf16z(kData));
        break;
      case kDatb:
        EXPECT_EQ(out.data, Utf16z(u"C:\\pm\\datb\\"));
        break;
      case kDword:
        EXPECT_EQ(out.type, kRegDword);
        break;
      case kNoType:
        EXPECT_EQ(out.type, 0u);
        break;
      case kFound:
        EXPECT_EQ(out.type, c.type);
        // The terminator is added after the whole text, so the long line must come back with its
        // inner NUL and all 1,048,586 letters behind it.
        EXPECT_EQ(out.data, Utf16z(c.text));
        break;
      case kNone:
        break;
    }
  }
}

// Without HOME the prefix lies in the password database's home, and stays right on every thread
// while other code looks users up through the library's one shared result.
TEST(RegistryPosixHandwritten, WithoutHomeThePrefixIsInThePasswordHomeOnEveryThread) {
  // This variable does not hide the namespace used below: before :: only namespaces, types and
  // templates are looked up.
  test::ScopedEnv prefix("WINEPREFIX", std::nullopt);
  test::ScopedEnv home("HOME", std::nullopt);
  // The lambda reports through its return value alone: false if the user has no password entry or
  // if a single path was wrong.
  EXPECT_TRUE(test::AsNobody([] {
    const passwd* me = getpwuid(getuid());
    if (!me) return false;
    // Copied into a string before any thread starts, because me points into storage that later
    // getpwuid calls may overwrite.
    const std::string expected = std::string(me->pw_dir) + "/.wine";
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // Keeps looking up another user, uid 0, so a path built from the shared result could come out
    // with that user's home.
    std::thread other([&] {
      while (!stop) getpwuid(0);
    });
    std::vector<std::thread> readers;
    // Four threads with 500 calls each give 2000 chances to meet a lookup halfway; the counter is
    // atomic as they all add to it.
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
          if (prefix::Choose(std::nullopt, "Software\\None", "x").path != expected) ++wrong;
        }
      });
    }
    // The readers are joined before stop is set, so the other lookups go on for as long as paths
    // are being read. The last join must come before the return: the thread uses stop by
    // reference, and destroying a joinable std::thread ends the process.
    for (std::thread& r : readers) r.join();
    stop = true;
    other.join();
    return wrong == 0;
  }));
}

}  // namespace
}  // namespace pelmora
