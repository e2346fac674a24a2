// The system registry read back through SystemRegistry, from values set here under a scratch key.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace pelmora {
namespace {

const char kKey[] = "Software\\PelmoraTests\\Registry";

const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s, bool with_nul) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : s) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (with_nul) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

class SystemRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, W(text::ToUtf16(kKey)));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W(text::ToUtf16(kKey)), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key_ != nullptr) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, W(text::ToUtf16("Software\\PelmoraTests")));
  }
  void Set(const std::string& name, DWORD type, const std::vector<std::uint8_t>& data) {
    ASSERT_EQ(RegSetValueExW(key_, W(text::ToUtf16(name)), 0, type, data.data(),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS)
        << name;
  }
  HKEY key_ = nullptr;
};

TEST_F(SystemRegistryTest, ReturnsTypeAndBytesAsStored) {
  const std::vector<std::uint8_t> dword = {0x2A, 0x00, 0x00, 0x00};
  const std::vector<std::uint8_t> binary = {0x00, 0xFF, 0x10, 0x80, 0x7F};
  struct Case {
    const char* name;
    DWORD type;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"DataDir", REG_SZ, Utf16Bytes(u"C:\\メール\\データ\\", true)},
      // No expansion: the reference comes back literally.
      {"Expand", REG_EXPAND_SZ, Utf16Bytes(u"%USERPROFILE%\\Mail\\", true)},
      // Text stored without its NUL comes back without one.
      {"NoNul", REG_SZ, Utf16Bytes(u"C:\\Data\\", false)},
      // Text after an inner NUL is part of the stored bytes; the reader decides where text ends.
      {"InnerNul", REG_SZ, Utf16Bytes(std::u16string(u"C:\\A\\\0junk", 10), true)},
      {"Number", REG_DWORD, dword},
      {"Blob", REG_BINARY, binary},
      {"Empty", REG_SZ, {}},
      {"EmptyBinary", REG_BINARY, {}},
      {"", REG_SZ, Utf16Bytes(u"default value", true)},
  };
  for (const auto& c : cases) Set(c.name, c.type, c.data);

  for (const auto& c : cases) {
    RegistryValue value;
    value.type = 99;
    value.data = {1, 2, 3};
    EXPECT_EQ(SystemRegistry().Read(kKey, c.name, value), RegistryRead::kFound) << c.name;
    EXPECT_EQ(value.type, c.type) << c.name;
    EXPECT_EQ(value.data, c.data) << c.name;
  }
}

TEST_F(SystemRegistryTest, NamesMatchWithoutRegardToCase) {
  Set("DataDir", REG_SZ, Utf16Bytes(u"D:\\", true));
  RegistryValue value;
  ASSERT_EQ(SystemRegistry().Read("software\\pelmoratests\\REGISTRY", "DATADIR", value),
            RegistryRead::kFound);
  EXPECT_EQ(value.data, Utf16Bytes(u"D:\\", true));
}

TEST_F(SystemRegistryTest, MissingKeyOrValueReadsAsMissingAndEmpty) {
  Set("DataDir", REG_SZ, Utf16Bytes(u"D:\\", true));
  const struct {
    const char* key;
    const char* name;
  } cases[] = {
      {"Software\\PelmoraTests\\Registry", "Absent"},
      {"Software\\PelmoraTests\\NoSuchKey", "DataDir"},
      {"Software\\PelmoraTests\\Registry\\Deeper", "DataDir"},
  };
  for (const auto& c : cases) {
    RegistryValue value;
    value.type = REG_SZ;
    value.data = {1, 2};
    EXPECT_EQ(SystemRegistry().Read(c.key, c.name, value), RegistryRead::kMissing)
        << c.key << " " << c.name;
    EXPECT_EQ(value.type, static_cast<std::uint32_t>(kRegNone));
    EXPECT_TRUE(value.data.empty());
  }
}

// The handle that the next key opened gets: the system hands out the slot freed last, so a read
// that leaves its key open shifts it.
HKEY NextKeyHandle() {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  return key;
}

TEST_F(SystemRegistryTest, ClosesTheKeyOnEveryPath) {
  Set("DataDir", REG_SZ, Utf16Bytes(u"D:\\", true));
  Set("Empty", REG_SZ, {});
  RegistryValue value;
  const HKEY before = NextKeyHandle();
  for (const char* name : {"DataDir", "Empty", "Absent"}) {
    SystemRegistry().Read(kKey, name, value);
    EXPECT_EQ(NextKeyHandle(), before) << name;
  }
}

}  // namespace
}  // namespace pelmora
