// The Qt shell hands the desktop a directory URL of the folder itself: the drive's link in the Wine
// prefix resolved, so that the file browser shows where the files lie.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <vector>

#include "fixtures/TestPrefix.h"
#include "gui/QtTestApp_qt.h"
#include "ui/qt/Shell_qt.h"

namespace pelmora {
namespace {

// Stands in for the desktop's opener of file URLs.
class Opener : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

TEST(QtShell, TheFileBrowserGetsTheFolderTheDriveLinkLeadsTo) {
  test::QtApp();
  test::TestPrefix prefix;
  const test::fs::path drive = prefix.AddDrive('m');
  test::fs::create_directories(drive / "Data/受信箱");
  Opener opener;
  QDesktopServices::setUrlHandler("file", &opener, "Open");
  qt::Shell shell;
  shell.Open(nullptr, "M:\\Data\\受信箱");
  shell.Open(nullptr, "m:\\data\\missing");
  QDesktopServices::unsetUrlHandler("file");
  const std::string real = test::Utf8(test::fs::canonical(drive));
  // A missing folder is handed to nobody.
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].toLocalFile().toStdString(), real + "/Data/受信箱/");
}

}  // namespace
}  // namespace pelmora

#include "QtShell_qt_test.moc"
