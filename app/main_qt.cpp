// The Linux window program: the main window on Qt 6 Widgets.
#include <QApplication>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/qt/Toolkit_qt.h"
#include "settings/IniFile.h"
#include "workers/FileSystem.h"

int main(int argc, char** argv) {
  pelmora::qt::PreferXcb();
  int code;
  {
    QApplication application(argc, argv);
    pelmora::qt::Shell shell;
    code = pelmora::qt::Run(pelmora::SystemRegistry(),
                            pelmora::SettingsPathFor(pelmora::process::ExecutablePath()),
                            pelmora::CreateFileSystem, shell);
  }
  pelmora::qt::Exit(code);
}
