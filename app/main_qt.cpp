// The Linux window program: the main window on Qt 6 Widgets.
#include <QApplication>
#include <iostream>
#include <optional>
#include <string>

#include "cmdline/NothingFound.h"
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
  const pelmora::prefix::Listing listing =
      pelmora::prefix::Look(arguments.prefix, pelmora::kDataDirKey, pelmora::kDataDirValue);
  pelmora::prefix::Use(pelmora::prefix::ChooseFrom(listing));
  // The window's status bar keeps its own text; where to look next goes to standard error, once.
  if (!arguments.dataDir) {
    if (const auto hint = pelmora::cmdline::NothingFound(pelmora::cmdline::Program::kWindow,
                                                         listing, arguments.prefix.has_value()))
      std::cerr << *hint << std::flush;
  }
  std::optional<std::string> dataDir;
  if (arguments.dataDir) dataDir = pelmora::AsDataFolder(*arguments.dataDir);
  pelmora::qt::PreferXcb();
  int code;
  {
    QApplication application(argc, argv);
    // Wayland's task switcher finds the icon through the desktop entry.
    QGuiApplication::setDesktopFileName("io.github.pelmora.pelmora");
    pelmora::qt::Application toolkit;
    pelmora::qt::Shell shell;
    pelmora::qt::ExitWhenSized(toolkit);
    code = pelmora::RunProgram(toolkit, shell, pelmora::SystemRegistry(),
                               pelmora::SettingsPathFor(pelmora::process::ExecutablePath()),
                               pelmora::CreateFileSystem, std::move(dataDir));
  }
  pelmora::qt::Exit(code);
}
