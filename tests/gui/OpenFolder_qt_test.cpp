// The Linux open-folder request through its seam: only a folder reaches the desktop, as the URL of
// a directory, so its file browser shows it; a file, a path naming nothing, or a program's name
// never reaches the default application of a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QUrl>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "ui/qt/Shell_qt.h"

namespace pelmora::test {
namespace {

TEST(OpenFolder, OnlyAFolderReachesTheDesktopAsADirectoryUrl) {
  TempDir tmp;
  const fs::path data = tmp.Path() / "mail";
  fs::create_directories(data / "box");
  fs::create_directories(tmp.Path() / "bin");
  WriteBytes(tmp.Path() / "bin" / "tool", "#!/bin/sh\n");
  fs::permissions(tmp.Path() / "bin" / "tool", fs::perms::owner_exec, fs::perm_options::add);
  WriteBytes(data / "note.txt", "x");
  fs::create_directory_symlink(data / "box", data / "linked");
  fs::create_symlink(data / "note.txt", data / "to-note");
  fs::create_directory_symlink(data / "gone", data / "broken");
  const std::string dir = Utf8(data) + "/";

  struct Case {
    std::string line;                   // the row's folder name, joined to the data folder
    std::optional<std::string> opened;  // the local file the URL names; none: nothing asked
  } cases[] = {
      {.line = "box", .opened = dir + "box/"},
      {.line = "box/", .opened = dir + "box/"},
      {.line = "linked", .opened = dir + "linked/"},
      {.line = "note.txt", .opened = std::nullopt},
      {.line = "to-note", .opened = std::nullopt},
      {.line = "broken", .opened = std::nullopt},
      {.line = "missing", .opened = std::nullopt},
      {.line = "../bin/tool", .opened = std::nullopt},
      {.line = "../bin/tool.sh", .opened = std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<QUrl> asked;
    qt::Shell shell([&](const QUrl& url) { asked.push_back(url); });
    shell.Open(nullptr, dir + c.line);
    if (!c.opened) {
      EXPECT_TRUE(asked.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(asked.size(), 1u) << c.line;
    EXPECT_EQ(asked[0].scheme().toStdString(), "file") << c.line;
    EXPECT_EQ(asked[0].toLocalFile().toStdString(), *c.opened) << c.line;
  }
}

}  // namespace
}  // namespace pelmora::test
