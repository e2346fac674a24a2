#include "ui/qt/Shell_qt.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QString>
#include <utility>

#include "platform/Files.h"

namespace pelmora::qt {

Shell::Shell(Opener opener) : opener_(std::move(opener)) {
  if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void Shell::Open(void*, const std::string& path) {
  std::string host = files::ResolvedHostPath(path);
  // The desktop picks a handler by what the URL names: only a folder may reach it, and with the
  // closing "/" of a directory URL.
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (host.empty() || host.back() != '/') host += '/';
  opener_(QUrl::fromLocalFile(QString::fromStdString(host)));
}

}  // namespace pelmora::qt
