// The Linux registry stand-in read against hives that Wine itself wrote: the values are imported
// and added with Wine's own reg tool into one fresh prefix, and Wine saves them in its own forms.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AsNobody_posix.h"
#include "TestPrefix.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/posix/WinePrefix_posix.h"

namespace pelmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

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

struct Value {
  std::u16string name;  // u"" is the key's default value
  std::uint32_t type;
  Bytes data;
};

Bytes LongBinary() {
  Bytes b;
  for (int i = 0; i < 300; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}

const char* const kKey = "Software\\PelmoraTest\\Values";

// Imported into kKey. Each is given to Wine as type and bytes; Wine saves text that ends in its
// NUL as a string with escapes, four-byte dwords as dword:, everything else as hex.
const std::vector<Value>& ImportedValues() {
  static const std::vector<Value> values = {
      {u"DataDir", kRegSz, Utf16z(u"C:\\Users\\太郎\\Mail\\")},
      {u"Quotes", kRegSz, Utf16z(u"say \"hi\" [x] ;#@=")},
      {u"Controls", kRegSz,
       Utf16z(u"a\tb\nc\rd\a\b\x1B\f\v|\x01"
              u"7|\x02x|\x7F")},
      {u"HexAfterWide", kRegSz, Utf16z(u"é1|éz|表a|ソ")},
      {u"Surrogates", kRegSz, Utf16z(u"𠮷")},
      {u"EmbeddedNul", kRegSz, Utf16z(std::u16string(u"ab\0cd", 5))},
      {u"Empty", kRegSz, Utf16z(u"")},
      {u"Expand", kRegExpandSz, Utf16z(u"%APPDATA%\\Mail\\")},
      {u"Multi", kRegMultiSz, Utf16z(std::u16string(u"one\0two\0", 8))},
      {u"Number", kRegDword, {0x78, 0x56, 0x34, 0x12}},
      {u"Minus", kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}},
      {u"ShortDword", kRegDword, {1, 2, 3}},
      {u"Qword", kRegQword, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Binary", kRegBinary, {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}},
      {u"EmptyBinary", kRegBinary, {}},
      {u"Long", kRegBinary, LongBinary()},
      {u"Type99", 0x99, {0xAB}},
      {u"", kRegSz, Utf16z(u"default text")},
      {u"Na\"me\\x", kRegSz, Utf16z(u"quoted name")},
      {u"名前", kRegSz, Utf16z(u"値")},
      {u"MixedCase", kRegSz, Utf16z(u"v")},
  };
  return values;
}

std::string Hex(const Bytes& data) {
  std::string out;
  char buffer[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", data[i]);
    out += buffer;
  }
  return out;
}

// A .reg file for Wine's "reg import": UTF-16LE with its mark.
std::string RegFile() {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\";
  text += kKey;
  text += "]\r\n";
  for (const Value& v : ImportedValues()) {
    if (v.name.empty()) {
      text += "@";
    } else {
      std::u16string escaped;
      for (const char16_t u : v.name) {
        if (u == u'"' || u == u'\\') escaped += u'\\';
        escaped += u;
      }
      text += "\"" + text::FromUtf16(escaped) + "\"";
    }
    char type[16];
    std::snprintf(type, sizeof type, "=hex(%x):", v.type);
    text += type + Hex(v.data) + "\r\n";
  }
  std::string out = "\xFF\xFE";
  for (const char16_t u : text::ToUtf16(text)) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

class RegistryPosix : public ::testing::Test {
 protected:
  // One prefix for the whole program: making one takes Wine about twenty seconds.
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<test::TempDir>();
    const std::string dir = test::Utf8(prefix_->Path());
    test::WriteBytes(prefix_->Path() / "values.reg", RegFile());
    const std::string wine = "env WINEPREFIX='" + dir + "/wine' WINEDEBUG=-all WINEARCH=win64 " +
                             "WINEDLLOVERRIDES='mscoree,mshtml=' ";
    const std::string quiet = " >/dev/null 2>&1";
    const std::string add = wine + "wine reg add 'HKCU\\Software\\PelmoraTest\\Added' /f ";
    const std::string commands[] = {
        wine + "wine reg import '" + dir + "/values.reg'" + quiet,
        add + "/v Text /t REG_SZ /d 'C:\\Mail\\Data\\'" + quiet,
        add + "/v Expand /t REG_EXPAND_SZ /d '%USERPROFILE%\\Mail'" + quiet,
        add + "/v Number /t REG_DWORD /d 0x80000001" + quiet,
        add + "/v Blob /t REG_BINARY /d 00ff10" + quiet,
        wine + "wine reg add 'HKCU\\Software\\PelmoraTest\\Br[ack]et' /f /v x /d y" + quiet,
        wine + "wineserver -w",
    };
    for (const std::string& command : commands) {
      if (std::system(command.c_str()) != 0) {
        setupError_ = "failed (is wine on PATH?): " + command;
        return;
      }
    }
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(setupError_.empty()) << setupError_;
    env_ = std::make_unique<test::ScopedEnv>("WINEPREFIX", test::Utf8(prefix_->Path() / "wine"));
  }

  static std::unique_ptr<test::TempDir> prefix_;
  static std::string setupError_;
  std::unique_ptr<test::ScopedEnv> env_;
};

std::unique_ptr<test::TempDir> RegistryPosix::prefix_;
std::string RegistryPosix::setupError_;

TEST_F(RegistryPosix, ReadsEveryFormThatWineWrites) {
  for (const Value& v : ImportedValues()) {
    const std::string name = text::FromUtf16(v.name);
    SCOPED_TRACE(name);
    RegistryValue out;
    ASSERT_EQ(SystemRegistry().Read(kKey, name, out), RegistryRead::kFound);
    EXPECT_EQ(out.type, v.type);
    EXPECT_EQ(out.data, v.data);
  }
}

TEST_F(RegistryPosix, ReadsWhatWinesRegToolAdded) {
  struct Case {
    const char* key;
    const char* name;
    std::uint32_t type;
    Bytes data;
  } cases[] = {
      {"Software\\PelmoraTest\\Added", "Text", kRegSz, Utf16z(u"C:\\Mail\\Data\\")},
      {"Software\\PelmoraTest\\Added", "Expand", kRegExpandSz, Utf16z(u"%USERPROFILE%\\Mail")},
      {"Software\\PelmoraTest\\Added", "Number", kRegDword, {0x01, 0x00, 0x00, 0x80}},
      {"Software\\PelmoraTest\\Added", "Blob", kRegBinary, {0x00, 0xFF, 0x10}},
      {"Software\\PelmoraTest\\Br[ack]et", "x", kRegSz, Utf16z(u"y")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryValue out;
    ASSERT_EQ(SystemRegistry().Read(c.key, c.name, out), RegistryRead::kFound);
    EXPECT_EQ(out.type, c.type);
    EXPECT_EQ(out.data, c.data);
  }
}

TEST_F(RegistryPosix, NamesMatchWithoutCaseAndMissingOnesReadAsMissing) {
  RegistryValue out;
  ASSERT_EQ(SystemRegistry().Read("software\\PELMORATEST\\values", "mIXEDcASE", out),
            RegistryRead::kFound);
  EXPECT_EQ(out.data, Utf16z(u"v"));
  EXPECT_EQ(SystemRegistry().Read("Software\\PelmoraTest\\Nothing", "DataDir", out),
            RegistryRead::kMissing);
  EXPECT_EQ(SystemRegistry().Read(kKey, "Nothing", out), RegistryRead::kMissing);
  EXPECT_EQ(SystemRegistry().Read("Software\\PelmoraTest", "DataDir", out), RegistryRead::kMissing);
  EXPECT_EQ(SystemRegistry().Read("Software\\PelmoraTest\\Added", "", out), RegistryRead::kMissing);
}

TEST(RegistryPosixHandwritten, MissingPrefixFileOrHeaderReadsAsMissing) {
  RegistryValue out;
  {
    test::TempDir dir;
    test::ScopedEnv env("WINEPREFIX", test::Utf8(dir.Path() / "none"));
    EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
  }
  test::TestPrefix prefix;
  EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
  test::WriteBytes(prefix.Path() / "user.reg", "REGEDIT4\n\n[Software] 1\n\"x\"=\"y\"\n");
  EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
}

TEST(RegistryPosixHandwritten, MalformedLinesAreSkipped) {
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
                   "\"Later\"=\"a second key of the same name is not read\"\r\n"
                   "[Software\\\\Wrapped] 1700000000\r\n"
                   "\"Hex\"=hex:01,02,\\\r\n"
                   "  03,04\r\n"
                   "\"Cut\"=hex:01,\\");
  struct Case {
    const char* key;
    const char* name;
    std::optional<Bytes> data;
  } cases[] = {
      {"Software\\Bad", "Good", Utf16z(u"ok")},
      {"Software\\Bad", "Dup", Utf16z(u"first")},
      {"Software\\Bad", "NoDigits", Utf16z(u"x!")},
      {"Software\\Bad", "OddText", Bytes{0x41, 0x00, 0x42}},
      {"Software\\Bad\\Sub", "Good", Utf16z(u"sub")},
      {"Software\\Wrapped", "Hex", Bytes{1, 2, 3, 4}},
      {"Software\\Bad", "Later", std::nullopt},
      {"Software\\Wrapped", "Cut", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryValue out;
    const RegistryRead read = SystemRegistry().Read(c.key, c.name, out);
    ASSERT_EQ(read, c.data ? RegistryRead::kFound : RegistryRead::kMissing);
    if (c.data) {
      EXPECT_EQ(out.data, *c.data);
    }
  }
  for (const char* name : {"NoEquals", "Unclosed", "BadDword", "LongDword", "BadHex",
                           "TrailingComma", "BadType", "NoData", "OpenString", "Junk", "Unknown"}) {
    RegistryValue out;
    EXPECT_EQ(SystemRegistry().Read("Software\\Bad", name, out), RegistryRead::kMissing) << name;
  }
}

// Without HOME the prefix lies in the password database's home, and stays right on every thread
// while other code looks users up through the library's one shared result.
TEST(RegistryPosixHandwritten, WithoutHomeThePrefixIsInThePasswordHomeOnEveryThread) {
  test::ScopedEnv prefix("WINEPREFIX", std::nullopt);
  test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_TRUE(test::AsNobody([] {
    const passwd* me = getpwuid(getuid());
    if (!me) return false;
    const std::string expected = std::string(me->pw_dir) + "/.wine";
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread other([&] {
      while (!stop) getpwuid(0);
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
          if (posix::WinePrefix() != expected) ++wrong;
        }
      });
    }
    for (std::thread& r : readers) r.join();
    stop = true;
    other.join();
    return wrong == 0;
  }));
}

}  // namespace
}  // namespace pelmora
