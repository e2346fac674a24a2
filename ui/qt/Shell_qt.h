// Opening a folder in the desktop's file browser.
#pragma once

#include <string>

#include "ui/Toolkit.h"

namespace pelmora::qt {

// Opens a path in the desktop's file browser as a file URL; no shell command line is formed.
class Shell : public tk::Shell {
 public:
  void Open(void* owner, const std::string& path) override;
};

}  // namespace pelmora::qt
