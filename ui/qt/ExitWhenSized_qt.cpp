#include "ui/qt/ExitWhenSized_qt.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/qt/Application_qt.h"
#include "ui/qt/ListView_qt.h"
#include "workers/Sub.h"

namespace pelmora::qt {
namespace {

constexpr int kPollMs = 2;

ListView* FindList() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* list = top->findChild<ListView*>("ListView1")) return list;
  return nullptr;
}

void PrintAndExit(ListView& list) {
  list.Flush();
  list.viewport()->repaint();
  const QAbstractItemModel& shown = *list.model();
  std::string out;
  for (int row = 0; row < shown.rowCount(); ++row) {
    for (int column = 0; column < shown.columnCount(); ++column) {
      if (column > 0) out += '\t';
      out += shown.data(shown.index(row, column)).toString().toStdString();
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

void ExitWhenSized(const Application& application) {
  const char* on = std::getenv("PELMORA_EXIT_WHEN_SIZED");
  if (!on || !*on) return;
  auto* poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, [&application] {
    // A scan pumps after each row and starts the size workers only after its last row; outside
    // its pump, once it has pumped, no live worker means every size has landed.
    if (application.Pumping() || !application.Pumped() || LiveWorkers() > 0) return;
    if (ListView* list = FindList()) PrintAndExit(*list);
  });
  poll->start(kPollMs);
}

}  // namespace pelmora::qt
