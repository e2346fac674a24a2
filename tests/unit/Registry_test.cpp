// One table of registry values, stored by each system's own means and read back through
// SystemRegistry, so that the Wine-hive reader (Linux) and the Win32 reader meet the same cases.
// Win32 stores them with RegSetValueExW; Linux has Wine's own reg tool import them into a private
// prefix, which Wine then saves in its own forms for our reader to find.
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "fixtures/TestPrefix.h"
#include "platform/Prefix.h"
#include "platform/Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Utf16(std::u16string_view text, bool withNul = true) {
  Bytes out;
  for (const char16_t u : text) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  if (withNul) out.insert(out.end(), {0, 0});
  return out;
}

Bytes LongBinary() {
  Bytes b;
  for (int i = 0; i < 300; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}

struct Value {
  std::u16string name;  // u"" is the key's default value
  std::uint32_t type;
  Bytes data;
};

const char kKey[] = "Software\\PelmoraTests\\Registry";

// Linux: Wine saves text that ends in its NUL as a string with escapes, four-byte dwords as
// dword:, everything else as hex; each form is here.
const std::vector<Value>& Values() {
  static const std::vector<Value> values = {
      {u"DataDir", kRegSz, Utf16(u"C:\\Users\\太郎\\Mail\\")},
      {u"Quotes", kRegSz, Utf16(u"say \"hi\" [x] ;#@=")},
      {u"Controls", kRegSz,
       Utf16(u"a\tb\nc\rd\a\b\x1B\f\v|\x01"
             u"7|\x02x|\x7F")},
      {u"HexAfterWide", kRegSz, Utf16(u"é1|éz|表a|ソ")},
      {u"Surrogates", kRegSz, Utf16(u"𠮷")},
      // Text after an inner NUL is part of the stored bytes; the reader decides where text ends.
      {u"EmbeddedNul", kRegSz, Utf16(std::u16string(u"ab\0cd", 5))},
      {u"Empty", kRegSz, Utf16(u"")},
      {u"NoBytes", kRegSz, {}},
#ifdef _WIN32
      // Text stored without its NUL comes back without one. (Wine's reg import adds the NUL; the
      // hive reader meets such text in its handwritten hive.)
      {u"NoNul", kRegSz, Utf16(u"C:\\Data\\", false)},
#endif
      // No expansion: the reference comes back literally.
      {u"Expand", kRegExpandSz, Utf16(u"%APPDATA%\\Mail\\")},
      {u"Multi", kRegMultiSz, Utf16(std::u16string(u"one\0two\0", 8))},
      {u"Number", kRegDword, {0x78, 0x56, 0x34, 0x12}},
      {u"Minus", kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}},
      {u"ShortDword", kRegDword, {1, 2, 3}},
      {u"Qword", kRegQword, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Binary", kRegBinary, {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}},
      {u"EmptyBinary", kRegBinary, {}},
      {u"Long", kRegBinary, LongBinary()},
      {u"Type99", 0x99, {0xAB}},
      {u"", kRegSz, Utf16(u"default text")},
      {u"Na\"me\\x", kRegSz, Utf16(u"quoted name")},
      {u"名前", kRegSz, Utf16(u"値")},
      {u"MixedCase", kRegSz, Utf16(u"v")},
  };
  return values;
}

#ifdef _WIN32

const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

// Stores the table under kKey in this system's registry; "" on success, else what failed.
std::string Store() {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\PelmoraTests");
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, W(text::ToUtf16(kKey)), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return "RegCreateKeyExW";
  }
  std::string failed;
  for (const Value& v : Values()) {
    // The system counts a text's NUL that the caller left out when one follows the data: the
    // sentinel after it keeps the stored bytes as given.
    Bytes buffer = v.data;
    buffer.insert(buffer.end(), {'!', 0, '!', 0});
    if (RegSetValueExW(key, W(v.name), 0, v.type, buffer.data(),
                       static_cast<DWORD>(v.data.size())) != ERROR_SUCCESS) {
      failed += "RegSetValueExW " + text::FromUtf16(v.name) + "; ";
    }
  }
  RegCloseKey(key);
  return failed;
}

void Remove() {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\PelmoraTests");
}

#else

std::string Hex(const Bytes& data) {
  std::string out;
  char buffer[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", data[i]);
    out += buffer;
  }
  return out;
}

// A .reg file for Wine's "reg import": UTF-16LE with its mark, every value as hex(type).
std::string RegFile() {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\";
  text += kKey;
  text += "]\r\n";
  for (const Value& v : Values()) {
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
  const Bytes bytes = Utf16(text::ToUtf16(text), false);
  return "\xFF\xFE" + std::string(bytes.begin(), bytes.end());
}

// One prefix for the whole program: making one takes Wine about twenty seconds.
std::unique_ptr<test::TempDir>& Prefix() {
  static std::unique_ptr<test::TempDir> prefix;
  return prefix;
}

std::string Store() {
  Prefix() = std::make_unique<test::TempDir>();
  const std::string dir = test::Utf8(Prefix()->Path());
  test::WriteBytes(Prefix()->Path() / "values.reg", RegFile());
  const std::string wine = "env WINEPREFIX='" + dir + "/wine' WINEDEBUG=-all WINEARCH=win64 " +
                           "WINEDLLOVERRIDES='mscoree,mshtml=' ";
  const std::string quiet = " >/dev/null 2>&1";
  const std::string add = wine + "wine reg add 'HKCU\\Software\\PelmoraTests\\Added' /f ";
  const std::string commands[] = {
      wine + "wine reg import '" + dir + "/values.reg'" + quiet,
      add + "/v Text /t REG_SZ /d 'C:\\Mail\\Data\\'" + quiet,
      add + "/v Expand /t REG_EXPAND_SZ /d '%USERPROFILE%\\Mail'" + quiet,
      add + "/v Number /t REG_DWORD /d 0x80000001" + quiet,
      add + "/v Blob /t REG_BINARY /d 00ff10" + quiet,
      wine + "wine reg add 'HKCU\\Software\\PelmoraTests\\Br[ack]et' /f /v x /d y" + quiet,
      wine + "wineserver -w",
  };
  for (const std::string& command : commands) {
    if (std::system(command.c_str()) != 0) return "failed (is wine on PATH?): " + command;
  }
  return "";
}

void Remove() {
  Prefix().reset();
}

#endif

class RegistryTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { error_ = Store(); }
  static void TearDownTestSuite() { Remove(); }
  void SetUp() override {
    ASSERT_TRUE(error_.empty()) << error_;
#ifndef _WIN32
    used_.emplace(prefix::At(test::Utf8(Prefix()->Path() / "wine")));
#endif
  }

  static std::string error_;
  std::optional<test::UsedPrefix> used_;
};

std::string RegistryTable::error_;

TEST_F(RegistryTable, ReturnsTypeAndBytesAsStored) {
  for (const Value& v : Values()) {
    const std::string name = text::FromUtf16(v.name);
    SCOPED_TRACE(name);
    RegistryValue out{.type = 77, .data = {1, 2, 3}};
    ASSERT_EQ(SystemRegistry().Read(kKey, name, out), RegistryRead::kFound);
    EXPECT_EQ(out.type, v.type);
    EXPECT_EQ(out.data, v.data);
  }
}

TEST_F(RegistryTable, NamesMatchWithoutRegardToCase) {
  RegistryValue out;
  ASSERT_EQ(SystemRegistry().Read("software\\PELMORATESTS\\registry", "mIXEDcASE", out),
            RegistryRead::kFound);
  EXPECT_EQ(out.data, Utf16(u"v"));
  ASSERT_EQ(SystemRegistry().Read(kKey, "DATADIR", out), RegistryRead::kFound);
  EXPECT_EQ(out.data, Utf16(u"C:\\Users\\太郎\\Mail\\"));
}

TEST_F(RegistryTable, AMissingKeyOrValueReadsAsMissingAndEmpty) {
  const struct {
    const char* key;
    const char* name;
  } cases[] = {
      {kKey, "Absent"},
      {"Software\\PelmoraTests\\NoSuchKey", "DataDir"},
      {"Software\\PelmoraTests\\Registry\\Deeper", "DataDir"},
      {"Software\\PelmoraTests", "DataDir"},  // the value lies one key further down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.name);
    RegistryValue out{.type = kRegSz, .data = {1, 2}};
    EXPECT_EQ(SystemRegistry().Read(c.key, c.name, out), RegistryRead::kMissing);
    EXPECT_EQ(out.type, static_cast<std::uint32_t>(kRegNone));
    EXPECT_TRUE(out.data.empty());
  }
}

#ifndef _WIN32
// Values that Wine's reg tool adds one by one, in the forms it saves them.
TEST_F(RegistryTable, ReadsWhatWinesRegToolAdded) {
  const struct {
    const char* key;
    const char* name;
    std::uint32_t type;
    Bytes data;
  } cases[] = {
      {"Software\\PelmoraTests\\Added", "Text", kRegSz, Utf16(u"C:\\Mail\\Data\\")},
      {"Software\\PelmoraTests\\Added", "Expand", kRegExpandSz, Utf16(u"%USERPROFILE%\\Mail")},
      {"Software\\PelmoraTests\\Added", "Number", kRegDword, {0x01, 0x00, 0x00, 0x80}},
      {"Software\\PelmoraTests\\Added", "Blob", kRegBinary, {0x00, 0xFF, 0x10}},
      {"Software\\PelmoraTests\\Br[ack]et", "x", kRegSz, Utf16(u"y")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryValue out;
    ASSERT_EQ(SystemRegistry().Read(c.key, c.name, out), RegistryRead::kFound);
    EXPECT_EQ(out.type, c.type);
    EXPECT_EQ(out.data, c.data);
  }
  RegistryValue out;
  EXPECT_EQ(SystemRegistry().Read("Software\\PelmoraTests\\Added", "", out),
            RegistryRead::kMissing);
}
#endif

}  // namespace
}  // namespace pelmora
