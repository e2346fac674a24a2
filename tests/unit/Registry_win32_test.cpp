// What only the Win32 registry reader risks: leaving a key open. (The values themselves are read in
// the shared table, Registry_test.cpp.)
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

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : s) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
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

// The handle that the next key opened gets: the system hands out the slot freed last, so a read
// that leaves its key open shifts it.
HKEY NextKeyHandle() {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  return key;
}

TEST_F(SystemRegistryTest, ClosesTheKeyOnEveryPath) {
  Set("DataDir", REG_SZ, Utf16Bytes(u"D:\\"));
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
