// The executable's path, however long: the buffer grows until the name fits.
#include "platform/win32/Process_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Process.h"
#include "platform/Text.h"

namespace pelmora::process {
namespace {

// A name of the given length, filled in as GetModuleFileNameW fills a buffer: cut to the
// buffer (NUL included) with the buffer's size as the length when it does not fit.
std::wstring NameOf(size_t length) {
  std::wstring name = L"C:\\";
  while (name.size() < length) name += L"\\folder-" + std::to_wstring(name.size());
  name.resize(length - 4);
  return name + L".exe";
}

TEST(ProcessWin32, TheBufferGrowsUntilTheNameFits) {
  for (const size_t length :
       {size_t{10}, size_t{259}, size_t{260}, size_t{261}, size_t{1000}, size_t{32767}}) {
    SCOPED_TRACE(length);
    const std::wstring name = NameOf(length);
    int calls = 0;
    const std::string got = ModuleFileName([&](wchar_t* buffer, DWORD size) -> DWORD {
      ++calls;
      const size_t n = std::min<size_t>(name.size(), size - 1);
      std::copy_n(name.data(), n, buffer);
      buffer[n] = L'\0';
      return name.size() < size ? static_cast<DWORD>(name.size()) : size;
    });
    EXPECT_EQ(got, text::FromUtf16(std::u16string(name.begin(), name.end())));
    EXPECT_EQ(got.find('\0'), std::string::npos);
  }
  EXPECT_EQ(ModuleFileName([](wchar_t*, DWORD) -> DWORD { return 0; }), "");
}

TEST(ProcessWin32, ExecutablePathIsThisTestProgram) {
  const std::string path = ExecutablePath();
  EXPECT_TRUE(path.ends_with("pelmora_unit_tests.exe")) << path;
}

}  // namespace
}  // namespace pelmora::process
