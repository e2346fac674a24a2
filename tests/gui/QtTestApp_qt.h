// The one QApplication of the GUI test program (QT_QPA_PLATFORM=offscreen), made on first use and
// never destroyed: Qt allows one per process.
#pragma once

#include <QApplication>

namespace pelmora::test {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "pelmora_gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace pelmora::test
