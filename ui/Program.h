// The window program's life on the main thread, the same on every system (the entries in app/
// only make the system's pieces): the main window is made hidden and shown, its first show runs
// FormShow, the message loop runs until the window has closed, and then workers still measuring
// are let go. Nothing waits for them: the caller ends the process at once, and a late worker's
// hand-over is refused, so none touches what the exit destroys.
#pragma once

#include <optional>
#include <string>

#include "platform/Registry.h"
#include "ui/Main.h"
#include "ui/Toolkit.h"

namespace pelmora {

// Returns the exit code, 0. An error while the window is made is shown in the error box.
// givenDataDir: a data folder every scan reads instead of the registry's (Linux's --data-dir).
int RunProgram(tk::Application& application, tk::Shell& shell, Registry& registry,
               const std::string& settingsPath,
               TPelmoraMain::FileSystemFactory createFileSystem = CreateFileSystem,
               std::optional<std::string> givenDataDir = std::nullopt);

}  // namespace pelmora
