// The Windows program: the main window on raw Win32 and common controls.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include <objbase.h>

#include "cmdline/Window.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/win32/Console_win32.h"
#include "settings/IniFile.h"
#include "ui/Program.h"
#include "ui/win32/Application_win32.h"
#include "ui/win32/Shell_win32.h"

namespace {

// How the starter asked for the window to be shown.
int StarterShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWNORMAL;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // --help and --version; a GUI program, so Deliver finds where the text can be read.
  pelmora::cmdline::Arguments arguments;  // the Windows window takes no other option
  if (const auto answer =
          pelmora::cmdline::BeforeWindow(pelmora::win32::Arguments(), std::nullopt, arguments))
    return pelmora::win32::Deliver(answer->status, answer->out, answer->err, "Pelmora");
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // Takes the provisional title from the executable's name. The main window is an unowned
    // top-level window, so it has the taskbar button.
    pelmora::win32::Application application(instance);
    application.SetShowCommand(pelmora::win32::ShowCommandFor(StarterShowCommand()));
    pelmora::win32::Shell shell;
    pelmora::RunProgram(application, shell, pelmora::SystemRegistry(),
                        pelmora::SettingsPathFor(pelmora::process::ExecutablePath()));
  }
  if (SUCCEEDED(com)) CoUninitialize();
  // Size workers may still be measuring: they hold their own references and are simply ended
  // with the process, which nothing of theirs outlives.
  ExitProcess(0);
}
