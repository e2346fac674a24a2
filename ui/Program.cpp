/*
 * Makes the main window, runs the message loop and shows a standard exception that escapes either
 * in the error box.
 */
#include "ui/Program.h"

#include <exception>
#include <utility>

#include "ui/ErrorBox.h"
#include "workers/HandOver.h"

namespace pelmora {

int RunProgram(tk::Application& application, tk::Shell& shell, Registry& registry,
               const std::string& settingsPath, TPelmoraMain::FileSystemFactory createFileSystem,
               std::optional<std::string> givenDataDir) {
  try {
    TPelmoraMain main(application, shell, registry, settingsPath, std::move(createFileSystem));
    // Before Show, because the first show starts the timer that leads to the first scan.
    main.GiveDataDir(std::move(givenDataDir));
    main.Form().Show();
    application.Run();
    // Before the window goes: a worker's size may no longer reach it.
    HandOver::Main().Close();
  } catch (const std::exception& error) {
    // Unwinding has already destroyed main here.
    HandOver::Main().Close();
    application.ShowError(ErrorBoxText(ExceptionText(error)));
  }
  return 0;
}

}  // namespace pelmora
