// Whole-file reads of what is not a regular file, or too big to read whole: refused at once with
// the system's text, never waited on and never read without end; and what the readers of
// Folder.lst, MailBox.ini and the settings file make of that.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "scan/FolderList.h"

namespace pelmora {
namespace {

namespace fs = test::fs;
using test::TempDir;

// Makes a Unix socket at path; false where the system allows none there.
bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (s >= 0) close(s);
  return ok;
}

// Every name in the folder is something that is not a regular file, or one past the bound.
struct Kind {
  const char* name;
  int error;
};
const Kind kKinds[] = {
    {"fifo", EINVAL},   {"zero", EINVAL},   {"full", EINVAL}, {"null", EINVAL},
    {"socket", EINVAL}, {"folder", EISDIR}, {"huge", EFBIG},  {"dangling", ENOENT},
};

class NotAFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir_.Path() / "zero");
    fs::create_symlink("/dev/full", dir_.Path() / "full");
    fs::create_symlink("/dev/null", dir_.Path() / "null");
    ASSERT_TRUE(MakeSocket(dir_ / "socket"));
    fs::create_directories(dir_.Path() / "folder");
    // Sparse: one byte past the bound costs no disk.
    test::WriteBytes(dir_.Path() / "huge", "[Account]\r\nName=x\r\n");
    fs::resize_file(dir_.Path() / "huge", files::kMaxWholeFile + 1);
    fs::create_symlink("nowhere", dir_.Path() / "dangling");
  }
  TempDir dir_;
};

TEST_F(NotAFile, IsRefusedWithTheSystemsText) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    std::vector<std::uint8_t> bytes{1};
    std::string error;
    EXPECT_FALSE(files::ReadWholeFile(dir_ / k.name, bytes, error));
    EXPECT_EQ(error, std::strerror(k.error));
    EXPECT_TRUE(bytes.empty());
  }
}

TEST_F(NotAFile, AsFolderListIsTheOpenError) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    try {
      ReadFolderList(dir_ / k.name);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "ファイル " + (dir_ / k.name) + " は開けません。 " + std::strerror(k.error) + " ");
    }
  }
}

TEST_F(NotAFile, AsAnIniFileReadsAsMissingAndIsNotWritten) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(profile::ReadString(dir_ / k.name, "Account", "Name", "(default)"), "(default)");
    // A dangling link is a file yet to be made: a write would create its target.
    if (std::string(k.name) != "dangling") {
      EXPECT_FALSE(profile::WriteString(dir_ / k.name, "Window", "Top", "1"));
    }
  }
  EXPECT_EQ(fs::file_size(dir_.Path() / "huge"), files::kMaxWholeFile + 1);
}

}  // namespace
}  // namespace pelmora
