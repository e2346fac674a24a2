// Helpers for tests that drive real Win32 windows (under Wine and a virtual display).
#pragma once

// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Wide_win32.h"
#include "ui/Toolkit.h"
#include "ui/win32/Application_win32.h"
#include "ui/win32/MainForm_win32.h"
#include "ui/win32/Menus_win32.h"

namespace pelmora::win32::testing {

// Pumps app's messages until done() holds; false when timeoutMs passed first.
template <class Done>
bool PumpUntil(tk::Application& app, Done done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    app.ProcessMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Pumps for a while, for checks that something does not happen.
inline void PumpFor(tk::Application& app, int ms) {
  PumpUntil(
      app, [] { return false; }, ms);
}

// A mouse click as the control sees it: the button's release is already queued for the control's
// own drag tracking. down is WM_LBUTTONDOWN or WM_LBUTTONDBLCLK.
inline void Click(tk::Application& app, HWND control, POINT at, UINT down = WM_LBUTTONDOWN) {
  PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(control, down, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  PumpFor(app, 50);
}

// The centre of a list cell, in the list's client coordinates.
inline POINT CellCentre(HWND list, int row, int column) {
  RECT r{};
  r.top = column;
  r.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A host path as Wine shows it (through drive Z:).
inline std::wstring DosPath(const std::string& hostPath) {
  std::wstring path = L"Z:" + Wide(hostPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The build folder's path for Windows; empty when the test runs outside ctest.
inline std::wstring BuildPath(const std::string& relative) {
  const char* dir = std::getenv("PELMORA_BINARY_DIR");
  return dir ? DosPath(std::string(dir) + "/" + relative) : std::wstring();
}

inline std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::wstring ClassName(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// The visible window of this thread with the class (a menu "#32768", a dialog "#32770") and,
// when given, the title.
inline HWND FindThreadWindow(const wchar_t* cls, const std::wstring& title = L"") {
  struct Query {
    const wchar_t* cls;
    const std::wstring& title;
    HWND found;
  } query{cls, title, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& q = *reinterpret_cast<Query*>(data);
        if (!IsWindowVisible(hwnd) || ClassName(hwnd) != q.cls) return TRUE;
        if (!q.title.empty() && WindowText(hwnd) != q.title) return TRUE;
        q.found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&query));
  if (!query.found && std::wstring(cls) == L"#32768") {
    query.found = FindWindowW(cls, nullptr);  // menus may belong to the desktop's thread
    if (query.found && !IsWindowVisible(query.found)) query.found = nullptr;
  }
  return query.found;
}

// Runs a step every 20 ms on this thread, also inside modal loops (message boxes, menus), until
// it returns true or the watcher goes. Steps see the windows those loops show.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<bool()> step) : step_(std::move(step)) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, 20, Tick);
  }
  ~ModalWatcher() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;
  bool done() const { return done_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ && !current_->done_) current_->done_ = current_->step_();
  }
  static inline ModalWatcher* current_ = nullptr;
  std::function<bool()> step_;
  UINT_PTR id_ = 0;
  bool done_ = false;
};

// A message box's texts other than its title.
struct BoxTexts {
  std::vector<std::wstring> message;  // the static texts
  std::vector<std::wstring> buttons;
};
inline BoxTexts MessageBoxTexts(HWND box) {
  BoxTexts texts;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        auto& t = *reinterpret_cast<BoxTexts*>(data);
        const std::wstring text = WindowText(child);
        const std::wstring cls = ClassName(child);
        if (text.empty()) return TRUE;
        if (_wcsicmp(cls.c_str(), L"Static") == 0) t.message.push_back(text);
        if (_wcsicmp(cls.c_str(), L"Button") == 0) t.buttons.push_back(text);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// A message box's message (nothing is thrown here: this runs inside the box's own loop).
inline std::wstring FirstMessage(HWND box) {
  const BoxTexts texts = MessageBoxTexts(box);
  return texts.message.empty() ? std::wstring() : texts.message.front();
}

// An event sink that records what the window fires and answers the close query as told.
class RecordingSink : public tk::EventSink {
 public:
  void Fire(tk::Event event) override {
    events.push_back(event);
    if (on) on(event);
  }
  bool CloseQuery() override {
    ++closeQueries;
    return allowClose;
  }
  int Count(tk::Event event) const {
    int n = 0;
    for (tk::Event e : events) n += e == event;
    return n;
  }

  std::vector<tk::Event> events;
  std::function<void(tk::Event)> on;
  bool allowClose = true;
  int closeQueries = 0;
};

}  // namespace pelmora::win32::testing
