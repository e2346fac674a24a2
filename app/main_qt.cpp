// The Linux window program: the main window on Qt 6 Widgets.
#include <QApplication>
#include <iostream>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "settings/IniFile.h"
#include "ui/CommandLine.h"
#include "ui/Program.h"
#include "ui/qt/Application_qt.h"
#include "ui/qt/ExitWhenSized_qt.h"
#include "ui/qt/Shell_qt.h"

int main(int argc, char** argv) {
  // Before the toolkit: --help and --version need no display, and no display gets one line.
  if (const auto answer = pelmora::cmdline::BeforeWindow(
          "pelmora", {argv + 1, argv + argc}, pelmora::cmdline::DisplayEnvironment::FromProcess()))
    return pelmora::cmdline::Print(*answer, std::cout, std::cerr);
  pelmora::qt::PreferXcb();
  int code;
  {
    QApplication application(argc, argv);
    pelmora::qt::Application toolkit;
    pelmora::qt::Shell shell;
    pelmora::qt::ExitWhenSized(toolkit);
    code = pelmora::RunProgram(toolkit, shell, pelmora::SystemRegistry(),
                               pelmora::SettingsPathFor(pelmora::process::ExecutablePath()));
  }
  pelmora::qt::Exit(code);
}
