// What the main window needs of a window toolkit. TPelmoraMain is written once against this;
// ui/qt and ui/win32 implement it with drawing and event plumbing only: every rule of
// the program lives in TPelmoraMain or the core. Main thread only, unless said otherwise.
#pragma once

#include <limits>
#include <memory>
#include <string>

#include "scan/RowModel.h"
#include "ui/Events.h"

namespace pelmora::tk {

// One frame of a 60 Hz screen: the list and the status bar paint at most once a frame.
inline constexpr int kFrameMs = 16;

// ListView1: shows the window owner's rows (scan/RowModel.h), which tell it of every change; it
// keeps no texts of its own. Selection and columns are the list's.
class ListView : public RowView {
 public:
  // At once; within a frame (kFrameMs) of the last paint, at that frame's end instead. Paints
  // nothing when no pixel on screen would change.
  virtual void Repaint() = 0;
  virtual int SelCount() const = 0;
  virtual int Selected() const = 0;  // the first selected row in list order; -1 when none
  virtual void Select(int row) = 0;  // a row not shown clears the selection (tests, keyboard)
  virtual int ColumnCount() const = 0;
  virtual int ColumnWidth(int column) const = 0;  // device pixels
  virtual void SetColumnWidth(int column, int width) = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual std::string PanelText(int panel) const = 0;
  virtual void SetPanelText(int panel, const std::string& text) = 0;
  virtual int Width() const = 0;
  virtual int PanelWidth(int panel) const = 0;
  virtual void SetPanelWidth(int panel, int width) = 0;
  virtual void Repaint() = 0;
};

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class Timer {
 public:
  virtual ~Timer() = default;
  virtual int Interval() const = 0;  // milliseconds
  virtual void SetInterval(int ms) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// The events that a back end fires (ui/Events.h); TPelmoraMain runs the handler of the same name.
// The menus' entries are in the command table (ui/Commands.h).
enum class Event {
  kNone,  // an entry that fires nothing (a separator, the About item)
#define PELMORA_EVENT_ENTRY(name) k##name,
  PELMORA_EVENTS(PELMORA_EVENT_ENTRY)
#undef PELMORA_EVENT_ENTRY
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Runs the event's handler; an error that escapes it is shown in the default error box and the
  // program goes on.
  virtual void Fire(Event event) = 0;
  // The close query: true when the window may close. An error is shown and answers false.
  virtual bool CloseQuery() = 0;
};

// Left or Top of a window that the window system has not placed yet; see MainForm.
inline constexpr int kUnplaced = std::numeric_limits<int>::min();

// The main window with its controls, built from ui/Layout.h and ui/Commands.h, hidden until
// Show().
class MainForm {
 public:
  virtual ~MainForm() = default;
  virtual ListView& ListView1() = 0;
  virtual StatusBar& StatusBar1() = 0;
  virtual MenuItem& OpenFolder1() = 0;  // in the File menu (MainMenu1's File1)
  virtual MenuItem& OpenFolder2() = 0;  // in the list's context menu (PopupMenu1)
  virtual Timer& Timer1() = 0;

  virtual std::string Caption() const = 0;
  // The outer rectangle in screen pixels, frame included. Maximised: the maximised rectangle;
  // minimised: the normal placement the system keeps. Each setter is its own move or resize, and
  // every value is applied. Where the window system places a window only as it is first shown
  // (X11), Left and Top read kUnplaced until then unless set; setting kUnplaced leaves the place
  // to the system.
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetLeft(int left) = 0;
  virtual void SetTop(int top) = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;

  // Shows the window; the first show fires kFormShow before the window becomes visible.
  virtual void Show() = 0;
  // Runs the close query and, when it allows, closes the window and ends the message loop.
  virtual void Close() = 0;
  // The native handle (HWND on Windows, the window id elsewhere), owner of shell requests.
  virtual void* NativeHandle() const = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // The main window over `rows`, which outlives it; the caller attaches the form's list to them.
  virtual std::unique_ptr<MainForm> CreateMainForm(EventSink& events, const RowModel& rows) = 0;
  virtual std::string Title() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // The message loop: runs until the main window has closed. An error that escapes the handling
  // of one message is shown in the error box and the loop goes on.
  virtual void Run() = 0;
  // Handles every waiting message, hand-overs included, and returns when none is left.
  virtual void ProcessMessages() = 0;
  // Waits until a message or a hand-over arrives (a hand-over's wake or HandOver::Nudge counts),
  // returning at once when one waits already, then handles messages as ProcessMessages does.
  virtual void WaitMessages() = 0;
  // The default error box: text as given, under the application title, error icon, OK button.
  virtual void ShowError(const std::string& text) = 0;
  // Stops the window system from standing a ghost window in for a busy window, where it does.
  virtual void DisableGhosting() = 0;
};

// Opens a folder in the system's file browser; its result is not looked at. Tests replace it.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void Open(void* owner, const std::string& path) = 0;
};

}  // namespace pelmora::tk
