// What the built Pelmora.exe declares about itself: manifest, version block, icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "gui/Win32Test_win32.h"

namespace pelmora::win32 {
namespace {

using namespace testing;

// Reads the resources of the built executables and compares them with fixed expectations. The
// fixture maps Pelmora.exe as data before each test and releases it afterwards; the manifest test
// reads through that mapping, while the version test asks the system by path. The icon check is a
// free function with a mapping of its own, so that the census tool's executable goes through it
// too. It follows the icon group to its single images and tests the alpha values twice, as stored
// and as the system draws them.
class PelmoraResources : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PELMORA_BUILDS_EXE
    GTEST_SKIP() << "this build makes no Pelmora.exe";
#endif
    exe = BuildPath("Pelmora.exe");
    ASSERT_FALSE(exe.empty()) << "PELMORA_BINARY_DIR is not set";
    // Mapped as a data file, the executable gives up its resources without any of its code being
    // run.
    module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module) << Narrow(exe);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when module is still null.
    if (module) FreeLibrary(module);
  }
  // Returns a copy of the bytes, or an empty string when there is no such resource. The length
  // comes from SizeofResource because resource data has no terminator and may contain zeros.
  std::string Resource(const wchar_t* name, const wchar_t* type) {
    const HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  }

  std::wstring exe;
  HMODULE module = nullptr;
};

TEST_F(PelmoraResources, ManifestAsksForPerMonitorDensityCommonControlsSixAndTheUsersRights) {
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_FALSE(manifest.empty());
  const char* source = std::getenv("PELMORA_SOURCE_DIR");
  ASSERT_TRUE(source);
  std::ifstream file(std::filesystem::path(DosPath(std::string(source) + "/app/Pelmora.manifest")),
                     std::ios::binary);
  // Byte for byte the source file. A file that cannot be opened reads as empty and fails here,
  // since the manifest is known not to be empty.
  EXPECT_EQ(manifest, std::string(std::istreambuf_iterator<char>(file), {}));
  // The comparison above would still hold if a setting vanished from the source and the executable
  // alike; these parts must be there in any case.
  for (
      const char* part : {
          R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
          R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
          R"(type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
          R"(processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*")",
          R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
          R"(<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>)",  // Vista
          R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",  // 7
          R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",  // 8
          R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // 8.1
          R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // 10
      }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

TEST_F(PelmoraResources, VersionBlockNamesTheProgramAndItsVersions) {
  DWORD ignored = 0;
  // The size is 0 when the file has no version block, which leaves the vector empty for the next
  // check.
  std::vector<char> block(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  // VerQueryValueW points value into block and copies nothing, so block has to outlive each use of
  // it.
  void* value = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &size));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  // MAKELONG takes the low word first: minor 3 and major 1 give 0x00010003, version 1.3.
  EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(3, 1));
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

  struct Case {
    const wchar_t* name;
    const wchar_t* text;
  } strings[] = {
      {L"FileDescription", L"Pelmora"},
      {L"FileVersion", L"1.3.0.0"},
      {L"ProductName", L"Pelmora"},
      {L"ProductVersion", L"1.0.0.0"},
  };
  for (const Case& c : strings) {
    // The eight hex digits are language 0409 and code page 04E4, the pair that the Translation
    // entry must name below.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + c.name;
    ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), &value, &size)) << Narrow(c.name);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), c.text);
  }
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &size));
  // One pair of WORDs, language then code page; a second translation would make it 8 bytes.
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04E4);
}

// The alphas of an icon as the system draws it at size pixels: its colour bitmap read back as
// 32-bit BGRA.
std::vector<BYTE> DrawnAlphas(HICON icon, int size) {
  // GetIconInfo hands out new bitmaps that the caller must delete, hence both DeleteObject calls.
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  std::vector<BYTE> alphas;
  // An icon without a colour bitmap leaves alphas empty, which the caller's size check reports.
  if (info.hbmColor) {
    BITMAPINFO format{};
    // The negative height asks for rows from the top down. At 32 bits a pixel rows need no
    // padding, so size 16 takes 16 * 16 * 4 = 1024 bytes.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> pixels(static_cast<std::size_t>(size) * size * 4);
    const HDC screen = GetDC(nullptr);
    // GetDIBits returns the number of rows copied; anything short of size counts as failure.
    if (GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format,
                  DIB_RGB_COLORS) == size) {
      // Alpha is the fourth byte of each pixel: 3, 7, 11 and so on.
      for (std::size_t i = 3; i < pixels.size(); i += 4) alphas.push_back(pixels[i]);
    }
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
  }
  DeleteObject(info.hbmMask);
  return alphas;
}

// Every entry of an executable's icon group: its size, 32 bits a pixel (the largest one as a
// PNG), and an alpha channel whose edges fade, both in the resource and as the system draws it.
void ExpectAlphaIcons(const std::wstring& exe) {
#pragma pack(push, 2)
  // The packing matters for the array: the fields take 14 bytes, but default alignment would pad
  // each entry to 16 and shift all after the first.
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module) << Narrow(exe);
  const auto resource = [module](const wchar_t* name, const wchar_t* type) {
    const HRSRC found = FindResourceW(module, name, type);
    if (!found) return std::string();
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  };
  const std::string group = resource(L"MAINICON", RT_GROUP_ICON);
  // The group starts with three WORDs: a reserved one, the type and the number of entries.
  ASSERT_GE(group.size(), 6u) << Narrow(exe) << " has no icon";
  const auto* header = reinterpret_cast<const WORD*>(group.data());
  ASSERT_EQ(header[1], 1) << "an icon group";
  // The order counts too, since entry i is compared with sizes[i].
  const int sizes[] = {256, 64, 48, 40, 32, 24, 20, 16};
  constexpr int kCount = static_cast<int>(std::size(sizes));
  ASSERT_EQ(header[2], kCount);
  // Eight entries make 6 + 8 * 14 = 118 bytes. The check also keeps the reads through entries
  // inside the string.
  ASSERT_EQ(group.size(), 6 + kCount * sizeof(GroupEntry));
  const auto* entries = reinterpret_cast<const GroupEntry*>(group.data() + 6);
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(sizes[i]);
    const GroupEntry& e = entries[i];
    // A byte cannot hold 256, so the format stores it as 0.
    EXPECT_EQ(e.width == 0 ? 256 : e.width, sizes[i]);
    EXPECT_EQ(e.height == 0 ? 256 : e.height, sizes[i]);
    EXPECT_EQ(e.bits, 32);
    const std::string image = resource(MAKEINTRESOURCEW(e.id), RT_ICON);
    // Enough for the header fields read below, and for the PNG bytes up to offset 26.
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    // Stays empty for a PNG, whose pixels are compressed; the loop over the alphas passes it over.
    std::vector<BYTE> stored;
    if (image.starts_with("\x89PNG\r\n\x1a\n")) {
      EXPECT_EQ(sizes[i], 256) << "only the largest entry is compressed";
      // IHDR: width, height, 8 bits a channel, colour type 6 (RGBA).
      EXPECT_EQ(image.substr(24, 2), std::string("\x08\x06", 2));
    } else {
      EXPECT_NE(sizes[i], 256) << "the largest entry is a PNG";
      const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
      EXPECT_EQ(bitmap->biWidth, sizes[i]);
      EXPECT_EQ(bitmap->biBitCount, 32);
      const std::size_t pixels = static_cast<std::size_t>(sizes[i]) * sizes[i];
      // At least, not exactly: the mask follows the colours. Size 16 needs 40 + 1024 = 1064 bytes.
      ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER) + pixels * 4);
      for (std::size_t p = 0; p < pixels; ++p)
        stored.push_back(static_cast<BYTE>(image[sizeof(BITMAPINFOHEADER) + p * 4 + 3]));
    }

    // Loaded without LR_SHARED, the icon belongs to the caller and is destroyed once its alphas
    // are read.
    const auto icon = static_cast<HICON>(
        LoadImageW(module, L"MAINICON", IMAGE_ICON, sizes[i], sizes[i], LR_DEFAULTCOLOR));
    ASSERT_TRUE(icon);
    const std::vector<BYTE> drawn = DrawnAlphas(icon, sizes[i]);
    DestroyIcon(icon);
    // as_const gives both pointers the same type, without which the braced list would not compile.
    for (const std::vector<BYTE>* alphas : {&std::as_const(stored), &drawn}) {
      if (alphas == &stored && image.starts_with("\x89PNG")) continue;
      // Needed before the searches: an empty result from DrawnAlphas would otherwise show up only
      // as missing pixels.
      ASSERT_EQ(alphas->size(), static_cast<std::size_t>(sizes[i]) * sizes[i])
          << (alphas == &drawn ? "drawn" : "stored");
      const auto has = [alphas](auto test) {
        return std::any_of(alphas->begin(), alphas->end(), test);
      };
      EXPECT_TRUE(has([](BYTE a) { return a == 0; })) << "transparent pixels";
      EXPECT_TRUE(has([](BYTE a) { return a == 255; })) << "opaque pixels";
      // The check that proves a real alpha channel: a plain on-off mask would pass the two before
      // it.
      EXPECT_TRUE(has([](BYTE a) { return a > 0 && a < 255; })) << "edges that fade";
    }
  }
  FreeLibrary(module);
}

TEST_F(PelmoraResources, MainIconHasEverySizeWithAnAlphaChannel) {
  ExpectAlphaIcons(exe);
}

// Stands outside the fixture, whose SetUp skips or fails when Pelmora.exe is not there.
TEST(CensusResources, IconHasEverySizeWithAnAlphaChannel) {
  const std::wstring census = BuildPath("cli/pelmora-census.exe");
  ASSERT_FALSE(census.empty()) << "PELMORA_BINARY_DIR is not set";
  ExpectAlphaIcons(census);
}

}  // namespace
}  // namespace pelmora::win32
