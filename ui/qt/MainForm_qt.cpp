#include "ui/qt/MainForm_qt.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QTimer>
#include <cmath>

#include "ui/Commands.h"
#include "ui/Layout.h"

namespace pelmora::qt {
namespace {

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The window font: the Japanese monospaced face, else its metric twin, 16 pixels high.
QFont WindowFont(const QWidget* widget) {
  QFont font;
  font.setFamilies({Text(layout::kFontName), Text(layout::kFallbackFontName)});
  font.setPixelSize(Scaled(widget, layout::kFontHeight));
  font.setStyleHint(QFont::Monospace);
  return font;
}

// The program's icon at every size the theme has, from the resources built in.
QIcon WindowIcon() {
  QIcon icon;
  const QDir sizes(":/icons");
  for (const QString& name : sizes.entryList({"pelmora-*.png"}, QDir::Files))
    icon.addFile(sizes.filePath(name));
  return icon;
}

}  // namespace

int Scaled(const QWidget* widget, int pixels) {
  const double dpi = widget ? widget->logicalDpiX() : 96.0;
  return static_cast<int>(std::lround(pixels * dpi / 96.0));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (form_.CloseQuery())
    event->accept();
  else
    event->ignore();
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Expose:
    case QEvent::UpdateRequest:
    case QEvent::WindowActivate:
      form_.FrameKnown();
      break;
    default:
      break;
  }
  return handled;
}

MainForm::MainForm(tk::EventSink& events, const RowModel& rows)
    : events_(events), window_(new MainWindow(*this)) {
  MainWindow& window = *window_;
  window.setObjectName("PelmoraMain");
  window.setWindowTitle(Text(layout::kCaption));
  window.setWindowIcon(WindowIcon());

  auto* popup = new QMenu(&window);
  popup->setObjectName("PopupMenu1");
  Fill(*popup, layout::kPopupMenu);

  list_ = new ListView(events_, rows, *popup, &window);
  list_->setFont(WindowFont(list_));
  window.setCentralWidget(list_);
  list_->setFocus();  // the window's only control that takes the keyboard
  status_ = new StatusBar(events_, &window);
  window.setStatusBar(status_);

  QMenuBar* bar = window.menuBar();
  bar->setObjectName("MainMenu1");
  for (const layout::Menu& entry : layout::kMainMenu) {
    QMenu* menu = bar->addMenu(Text(entry.caption));
    if (entry.opening == tk::Event::kFile1Click) menu->setObjectName("File1");
    Fill(*menu, entry);
  }

  auto* timer = new QTimer(&window);
  timer->setObjectName("Timer1");
  timer->setInterval(layout::kTimerDefaultInterval);
  QObject::connect(timer, &QTimer::timeout, [this] { events_.Fire(tk::Event::kTimer1Timer); });
  timer_ = std::make_unique<Timer>(timer);

  // The client area below the menu bar; the system picks the position.
  window.resize(Scaled(&window, layout::kClientWidth),
                Scaled(&window, layout::kClientHeight) + bar->sizeHint().height());

  // Ending the session asks the close query; a refusal asks the session manager to call it off.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                   [this](QSessionManager& manager) {
                     if (!events_.CloseQuery()) manager.cancel();
                   });
}

MainForm::~MainForm() = default;

// The menu's entries from the command table; the open-folder items become OpenFolder1/2.
void MainForm::Fill(QMenu& menu, const layout::Menu& entries) {
  if (entries.opening != tk::Event::kNone) {
    const tk::Event opening = entries.opening;
    QObject::connect(&menu, &QMenu::aboutToShow, [this, opening] { events_.Fire(opening); });
  }
  for (int i = 0; i < entries.count; ++i) {
    const layout::MenuEntry& item = entries.items[i];
    if (item.caption == std::string("-")) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(Text(item.caption));
    if (item.event == tk::Event::kNone) continue;
    const tk::Event fired = item.event;
    QObject::connect(action, &QAction::triggered, [this, fired] { events_.Fire(fired); });
    if (fired == tk::Event::kOpenFolder1Click) openFolder1_ = std::make_unique<MenuItem>(action);
    if (fired == tk::Event::kOpenFolder2Click) openFolder2_ = std::make_unique<MenuItem>(action);
  }
}

std::string MainForm::Caption() const {
  return window_->windowTitle().toStdString();
}

QSize MainForm::FrameExtra() const {
  return window_->frameGeometry().size() - window_->geometry().size();
}

QRect MainForm::Outer() const {
  if (!window_->isMinimized()) return window_->frameGeometry();
  // Minimised: the placement it will have when restored.
  const QRect frame = window_->frameGeometry(), client = window_->geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  return window_->normalGeometry().marginsAdded(margins);
}

// The window system places a window as it maps it: before that, a position not set is none, so
// that a window without stored geometry goes where the system puts it, and a stored 0 is a place.
int MainForm::Left() const {
  return placed_ || leftSet_ ? Outer().left() : tk::kUnplaced;
}

int MainForm::Top() const {
  return placed_ || topSet_ ? Outer().top() : tk::kUnplaced;
}

void MainForm::SetLeft(int left) {
  if (left == tk::kUnplaced) return;
  leftSet_ = true;
  window_->move(left, window_->pos().y());
}

void MainForm::SetTop(int top) {
  if (top == tk::kUnplaced) return;
  topSet_ = true;
  window_->move(window_->pos().x(), top);
}

void MainForm::SetWidth(int width) {
  if (width == Width()) return;
  if (!frameKnown_) pendingWidth_ = width;
  Resize(width, Height());
}

void MainForm::SetHeight(int height) {
  if (height == Height()) return;
  if (!frameKnown_) pendingHeight_ = height;
  Resize(Width(), height);
}

void MainForm::Resize(int outerWidth, int outerHeight) {
  const QSize extra = FrameExtra();
  window_->resize(outerWidth - extra.width(), outerHeight - extra.height());
}

void MainForm::FrameKnown() {
  if (frameKnown_ || !window_->isVisible()) return;
  const QSize extra = FrameExtra();
  if (extra.isEmpty()) return;
  frameKnown_ = true;
  if (pendingWidth_ < 0 && pendingHeight_ < 0) return;
  const QSize client = window_->size();
  window_->resize(pendingWidth_ < 0 ? client.width() : pendingWidth_ - extra.width(),
                  pendingHeight_ < 0 ? client.height() : pendingHeight_ - extra.height());
  pendingWidth_ = pendingHeight_ = -1;
}

void MainForm::Show() {
  if (!shown_) {
    shown_ = true;
    events_.Fire(tk::Event::kFormShow);
  }
  window_->show();
  placed_ = true;
}

void MainForm::Close() {
  window_->close();
}

// The main window: once it has closed, the last window has, and the message loop ends.
bool MainForm::CloseQuery() {
  return events_.CloseQuery();
}

void* MainForm::NativeHandle() const {
  return reinterpret_cast<void*>(window_->winId());
}

}  // namespace pelmora::qt
