// Opening a folder in the desktop's file browser.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

#include "ui/Toolkit.h"

namespace pelmora::qt {

// Asks the desktop to show a folder: a folder (links followed) is handed over as the file URL of
// a directory, which the desktop gives to its file browser. Anything else, a file or a path that
// names nothing, is handed to nobody, so no path ever reaches the default application of a file;
// no shell command line is formed.
class Shell : public tk::Shell {
 public:
  using Opener = std::function<void(const QUrl&)>;
  // opener: what hands a URL to the desktop (QDesktopServices::openUrl); tests replace it.
  explicit Shell(Opener opener = {});
  void Open(void* owner, const std::string& path) override;

 private:
  Opener opener_;
};

}  // namespace pelmora::qt
