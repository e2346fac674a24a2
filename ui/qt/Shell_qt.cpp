#include "ui/qt/Shell_qt.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/posix/HostPath_posix.h"

namespace pelmora::qt {

void Shell::Open(void*, const std::string& path) {
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString::fromStdString(files::ResolvedHostPath(path))));
}

}  // namespace pelmora::qt
