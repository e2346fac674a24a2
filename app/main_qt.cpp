// The Linux window program: the main window on Qt 6 Widgets.
#include <QApplication>
#include <iostream>
#include <optional>
#include <string>

#include "platform/Prefix.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "scan/DataDir.h"
#include "settings/IniFile.h"
#include "ui/CommandLine.h"
#include "ui/Program.h"
#include "ui/qt/Application_qt.h"
#include "ui/qt/ExitWhenSized_qt.h"
#include "ui/qt/Shell_qt.h"

int main(int argc, char** argv) {
  // Before the toolkit: --help and --version need no display, and no display gets one line.
  pelmora::cmdline::WindowOptions options;
  if (const auto answer = pelmora::cmdline::BeforeWindow(
          "pelmora", {argv + 1, argv + argc}, pelmora::cmdline::DisplayEnvironment::FromProcess(),
          &options))
    return pelmora::cmdline::Print(*answer, std::cout, std::cerr);
  if (options.prefix) pelmora::prefix::Use(*options.prefix);
  std::optional<std::string> dataDir;
  if (options.dataDir) dataDir = pelmora::AsDataFolder(*options.dataDir);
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
