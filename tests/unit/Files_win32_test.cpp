// Whole-file reads on Windows: sharing with other handles and the system's error texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pelmora::files {
namespace {

std::u16string Wide(const std::string& s) {
  return text::ToUtf16(s);
}
// The pointer reaches into s and dies with it. In W(Wide(path)) the temporary string lives to the
// end of the full expression, so it can serve as a call's argument but must not be kept.
const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

// What the system says for code, as a user should see it: its own words, no line break.
std::string ExpectedText(DWORD code) {
  wchar_t buffer[512];
  // IGNORE_INSERTS leaves marks such as %1 in the text, since no arguments are passed. n leaves
  // out the final null and is 0 on failure, which gives an empty string.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buffer, 512, nullptr);
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n')) --n;
  return text::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
}

// The process id in the folder's name keeps two runs at once apart. Tests in one process reuse the
// path, so TearDown must clear it: one test counts the folder's entries.
class ReadWholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pelmora-files-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_ / std::filesystem::path(Wide(name));
    // Binary mode keeps '\n' from becoming "\r\n". The unnamed stream is destroyed at the end of
    // this statement, which flushes and closes the file before a test opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return text::FromUtf16(path.u16string());
  }
  std::filesystem::path dir_;
};

TEST_F(ReadWholeFileTest, ReadsEveryByte) {
  std::vector<std::uint8_t> big(200 * 1024 + 7);
  // i * 31 alone repeats after 256 bytes. Adding i / 256 makes neighbouring blocks differ: byte 0
  // is 0, byte 256 is 1.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty.lst", {}},
      {"Folder.lst", {'I', 'n', 'b', 'o', 'x', '\r', '\n', 0, 0xFF}},
      {"メール.lst", {0xEF, 0xBB, 0xBF, 'a'}},
      {"big.lst", big},
  };
  for (const auto& c : cases) {
    const std::string path = Make(c.name, c.bytes);
    // Starts with a stale byte, so the empty file passes only if the call clears what got held
    // before.
    std::vector<std::uint8_t> got = {1};
    std::string error;
    ASSERT_TRUE(ReadWholeFile(path, got, error)) << c.name << ": " << error;
    EXPECT_EQ(got, c.bytes) << c.name;
  }
}

TEST_F(ReadWholeFileTest, FailsWithTheSystemsTextForTheCause) {
  const std::string file = Make("Folder.lst", {'a'});
  const std::string folder = text::FromUtf16(dir_.u16string());
  const struct {
    std::string path;
    DWORD code;
  } cases[] = {
      {folder + "\\Missing.lst", ERROR_FILE_NOT_FOUND},
      {folder + "\\NoFolder\\Folder.lst", ERROR_PATH_NOT_FOUND},
      {folder, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> got;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(c.path, got, error)) << c.path;
    // If the system had no text, ExpectedText would be empty too, and the comparison below would
    // accept a missing message.
    EXPECT_FALSE(error.empty()) << c.path;
    EXPECT_EQ(error, ExpectedText(c.code)) << c.path;
  }
}

TEST_F(ReadWholeFileTest, SharesTheFileWithReadersOnly) {
  const std::string path = Make("Folder.lst", {'a', 'b'});
  // Windows checks both handles: the access of each must fit the share mode of the other. The
  // writer shares reading, so that refusal comes from ReadWholeFile not sharing writing; in the
  // second case the other handle's share of 0 refuses.
  const struct {
    const char* held_as;
    DWORD access;
    DWORD share;
    bool readable;
  } cases[] = {
      {.held_as = "open for writing by another program",
       .access = GENERIC_WRITE,
       .share = FILE_SHARE_READ | FILE_SHARE_WRITE,
       .readable = false},
      {.held_as = "open for reading, sharing nothing",
       .access = GENERIC_READ,
       .share = 0,
       .readable = false},
      {.held_as = "open for reading, sharing reading",
       .access = GENERIC_READ,
       .share = FILE_SHARE_READ,
       .readable = true},
  };
  for (const auto& c : cases) {
    const HANDLE other = CreateFileW(W(Wide(path)), c.access, c.share, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.held_as;
    std::vector<std::uint8_t> got;
    std::string error;
    EXPECT_EQ(ReadWholeFile(path, got, error), c.readable) << c.held_as;
    if (c.readable) {
      EXPECT_EQ(got, (std::vector<std::uint8_t>{'a', 'b'})) << c.held_as;
    } else {
      EXPECT_EQ(error, ExpectedText(ERROR_SHARING_VIOLATION)) << c.held_as;
    }
    // Closed before the next case: a handle left open for writing would make the next open, which
    // shares nothing, fail.
    CloseHandle(other);
  }
}

TEST_F(ReadWholeFileTest, ReplaceFileWritesAWholeNewContentOrNothing) {
  const std::vector<std::uint8_t> next = {'n', 'e', 'w', '\r', '\n'};
  const std::string old = Make("old.ini", {'o', 'l', 'd'});
  const std::string readOnly = Make("ro.ini", {'r', 'o'});
  SetFileAttributesW(W(Wide(readOnly)), FILE_ATTRIBUTE_READONLY);
  const std::string folder = text::FromUtf16(dir_.u16string());
  const struct {
    std::string path;
    bool written;
    std::vector<std::uint8_t> after;  // empty: no file
  } cases[] = {
      {.path = old, .written = true, .after = next},
      {.path = folder + "\\new.ini", .written = true, .after = next},
      {.path = readOnly, .written = false, .after = {'r', 'o'}},
      {.path = folder + "\\missing\\new.ini", .written = false, .after = {}},
      {.path = folder, .written = false, .after = {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceFile(c.path, next), c.written) << c.path;
    std::vector<std::uint8_t> got;
    std::string error;
    // An empty after means the read must fail, so no case here can expect an empty file. The
    // folder's own path is such a failure too.
    EXPECT_EQ(ReadWholeFile(c.path, got, error), !c.after.empty()) << c.path;
    EXPECT_EQ(got, c.after) << c.path;
  }
  // DeleteFileW refuses a read-only file, so the attribute is cleared before TearDown.
  SetFileAttributesW(W(Wide(readOnly)), FILE_ATTRIBUTE_NORMAL);
  // old.ini, ro.ini and new.ini make three; the failed cases must add nothing.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 3u) << "a temporary file was left behind";
}

TEST_F(ReadWholeFileTest, CreateFoldersMakesEveryMissingFolder) {
  const std::string folder = text::FromUtf16(dir_.u16string());
  const std::string deep = folder + "\\a\\b\\c";
  EXPECT_FALSE(Exists(deep));
  EXPECT_TRUE(CreateFolders(deep));
  EXPECT_TRUE(Exists(deep));
  EXPECT_TRUE(CreateFolders(deep + "\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "a" / "b" / "c"));
  const std::string file = Make("file", {'x'});
  EXPECT_TRUE(Exists(file));
  // A file in the way is a failure, both as the last step and as one in the middle.
  EXPECT_FALSE(CreateFolders(file));
  EXPECT_FALSE(CreateFolders(file + "\\below"));
}

}  // namespace
}  // namespace pelmora::files
