/*
 * Runs the main window on Qt's event loop and lets worker threads pass results into it. Run
 * installs the wake-up, builds and shows the window, and closes the hand-over when the loop ends,
 * while the window still exists. PreferXcb belongs before all this and Exit after it.
 */
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/qt/Toolkit_qt.h"
#include "platform/qt/Widgets_qt.h"
#include "ui/Title.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora::qt {

Application::Application()
    : title_(ProvisionalTitle(QCoreApplication::applicationFilePath().toStdString())) {}

std::unique_ptr<tk::MainForm> Application::CreateMainForm(tk::EventSink& events) {
  auto form = std::make_unique<MainForm>(events);
  // A QPointer turns null when the window is destroyed, so a later error box simply has no owner.
  window_ = &form->Window();
  return form;
}

void Application::ProcessMessages() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Serving a hand-over can post events and an event can bring hand-overs, so only a pass in which
  // both did nothing ends the loop.
  for (;;) {
    const bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
    const bool served = HandOver::Main().ServePending() > 0;
    if (!handled && !served) return;
  }
}

void Application::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                  QString::fromStdString(text), QMessageBox::Ok, window_.data());
  // Without this, Qt could take text containing tags for rich text and not show it literally.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void Shell::Open(void*, const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(files::HostPath(path))));
}

void PreferXcb() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland && !std::getenv("QT_QPA_PLATFORM"))
    // NOLINTNEXTLINE(concurrency-mt-unsafe): runs before the program starts any thread
    setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
}

void WakeForHandOvers() {
  HandOver::Main().SetWake([] {
    // Queued, so the serving happens in the application object's thread, not in the worker that
    // calls the wake function.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { HandOver::Main().ServePending(); },
        Qt::QueuedConnection);
  });
}

int Run(Registry& registry, const std::string& settingsPath,
        TPelmoraMain::FileSystemFactory createFileSystem, tk::Shell& shell) {
  Application application;
  HandOver& handOver = HandOver::Main();
  WakeForHandOvers();
  {
    TPelmoraMain main(application, shell, registry, settingsPath, std::move(createFileSystem));
    main.Form().Show();
    QApplication::exec();
    // Workers still measuring are let go; their sizes are not written any more.
    handOver.Close();
  }
  // The wake function uses the application object, which may not outlive this call for long.
  handOver.SetWake({});
  return 0;
}

void Exit(int code) {
  // _Exit does not flush stdio buffers, so pending output is written out first.
  std::fflush(nullptr);
  if (LiveWorkers() > 0) std::_Exit(code);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no worker lives, so no other thread meets the exit
  std::exit(code);
}

}  // namespace pelmora::qt
