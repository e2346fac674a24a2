#include "ui/qt/Shell_qt.h"

#include <QDesktopServices>
#include <QString>
#include <utility>

#include "platform/Files.h"
#include "platform/Folders.h"

namespace pelmora::qt {

Shell::Shell(Opener opener) : opener_(std::move(opener)) {
  if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void Shell::Open(void*, const std::string& path) {
  // The desktop picks a handler by what the URL names: only a folder may reach it, and with the
  // closing "/" of a directory URL.
  if (folders::Probe(path) != folders::PathKind::kFolder) return;
  std::string host = files::ResolvedHostPath(path);
  if (host.empty() || host.back() != '/') host += '/';
  opener_(QUrl::fromLocalFile(QString::fromStdString(host)));
}

}  // namespace pelmora::qt
