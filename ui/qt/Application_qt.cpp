/*
 * Runs the toolkit's message loop on Qt and joins worker hand-overs to it. A wake posts a queued
 * call that serves them from the event loop, while a scan that pumps serves them directly between
 * batches of events. The wake is set and cleared with the application object.
 */
#include "ui/qt/Application_qt.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "ui/Title.h"
#include "ui/qt/MainForm_qt.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora::qt {

Application::Application()
    : title_(ProvisionalTitle(QCoreApplication::applicationFilePath().toStdString())) {
  WakeForHandOvers();
}

Application::~Application() {
  HandOver::Main().SetWake({});
}

void Application::Run() {
  QApplication::exec();
}

std::unique_ptr<tk::MainForm> Application::CreateMainForm(tk::EventSink& events,
                                                          const RowModel& rows) {
  auto form = std::make_unique<MainForm>(events, rows);
  // A QPointer turns null when the window is destroyed, so a later error box simply has no owner.
  window_ = &form->Window();
  return form;
}

void Application::ProcessMessages() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Counts nested pumps; the destructor lowers the count even when an exception leaves the loop.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
  } depth(pumping_);
  pumped_ = true;
  // Handling an event can bring a hand-over and the reverse, so only a pass that finds neither
  // ends the loop.
  for (;;) {
    const bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
    const bool served = HandOver::Main().ServePending() > 0;
    if (!handled && !served) return;
  }
}

void Application::WaitMessages() {
  {
    struct Depth {
      int& depth;
      explicit Depth(int& d) : depth(++d) {}
      ~Depth() { --depth; }
    } depth(pumping_);
    // Returns at once when events are pending already; the hand-over's wake is a posted event.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
      dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
  }
  ProcessMessages();
}

void Application::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                  QString::fromStdString(text), QMessageBox::Ok, window_.data());
  // Otherwise Qt could take a text containing tags for rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void PreferXcb() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An existing QT_QPA_PLATFORM wins, even an empty one.
  if (wayland && *wayland && !std::getenv("QT_QPA_PLATFORM"))
    // NOLINTNEXTLINE(concurrency-mt-unsafe): runs before the program starts any thread
    setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
}

void WakeForHandOvers() {
  HandOver::Main().SetWake([] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { HandOver::Main().ServePending(); },
        Qt::QueuedConnection);
  });
}

void Exit(int code) {
  // _Exit need not flush stdio buffers, so buffered output is written first.
  std::fflush(nullptr);
  if (LiveWorkers() > 0) std::_Exit(code);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no worker lives, so no other thread meets the exit
  std::exit(code);
}

}  // namespace pelmora::qt
