#include "ui/qt/Shell_qt.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/Files.h"

namespace pelmora::qt {

void Shell::Open(void*, const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(files::HostPath(path))));
}

}  // namespace pelmora::qt
