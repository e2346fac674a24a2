// The shell's "open" on a folder.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Toolkit.h"

namespace pelmora::win32 {

// Opens a path with the shell's "open" verb; the result is not looked at.
class Shell final : public tk::Shell {
 public:
  void Open(void* owner, const std::string& path) override;
};

}  // namespace pelmora::win32
