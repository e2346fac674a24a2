// The Linux window program: the main window on Qt 6 Widgets.
#include <QApplication>
#include <iostream>
#include <optional>
#include <string>

#include "cmdline/Window.h"
#include "platform/Prefix.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "scan/DataDir.h"
#include "scan/ScanMailBoxes.h"
#include "settings/IniFile.h"
#include "ui/Program.h"
#include "ui/qt/Application_qt.h"
#include "ui/qt/ExitWhenSized_qt.h"
#include "ui/qt/Shell_qt.h"

int main(int argc, char** argv) {
  // Before the toolkit: --help and --version need no display, and no display gets one line.
  pelmora::cmdline::Arguments arguments;
  if (const auto answer = pelmora::cmdline::BeforeWindow(
          {argv + 1, argv + argc}, pelmora::cmdline::DisplayEnvironment::FromProcess(), arguments))
    return pelmora::cmdline::Print(*answer, std::cout, std::cerr);
  // Chosen once, before any worker runs: the registry, the paths and the code page read it.
  pelmora::prefix::Use(
      pelmora::prefix::Choose(arguments.prefix, pelmora::kDataDirKey, pelmora::kDataDirValue));
  std::optional<std::string> dataDir;
  if (arguments.dataDir) dataDir = pelmora::AsDataFolder(*arguments.dataDir);
  pelmora::qt::PreferXcb();
  int code;
  {
    QApplication application(argc, argv);
    // Wayland's task switcher finds the icon through the desktop entry.
    QGuiApplication::setDesktopFileName("org.example.pelmora");
    pelmora::qt::Application toolkit;
    pelmora::qt::Shell shell;
    pelmora::qt::ExitWhenSized(toolkit);
    code = pelmora::RunProgram(toolkit, shell, pelmora::SystemRegistry(),
                               pelmora::SettingsPathFor(pelmora::process::ExecutablePath()),
                               pelmora::CreateFileSystem, std::move(dataDir));
  }
  pelmora::qt::Exit(code);
}
