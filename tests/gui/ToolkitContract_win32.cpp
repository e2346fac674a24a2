// The toolkit contract against the Win32 window (under Wine and a virtual display).
#include "gui/ToolkitContract.h"
#include "gui/Win32Test_win32.h"

namespace pelmora::contract {
namespace {

// Lets the shared contract suite run against a real Win32 window. The harness owns the application
// and hands each window it creates to the caller. To drive or inspect a window it downcasts the
// toolkit form to the Win32 one, takes its handles and uses plain window-system calls, so the
// suite sees what Windows holds and not what the form reports.
class Win32Harness {
 public:
  Win32Harness() : app_(GetModuleHandleW(nullptr)) {}

  std::unique_ptr<tk::MainForm> Create(tk::EventSink& events, const RowModel& rows) {
    return app_.CreateMainForm(events, rows);
  }
  void Settle(tk::MainForm&) { win32::testing::PumpFor(app_, 30); }
  void Maximise(tk::MainForm& form) { ShowWindow(Handle(form), SW_MAXIMIZE); }
  void Minimise(tk::MainForm& form) { ShowWindow(Handle(form), SW_MINIMIZE); }
  bool Maximised(tk::MainForm& form) { return IsZoomed(Handle(form)); }
  bool Minimised(tk::MainForm& form) { return IsIconic(Handle(form)); }
  Rect Native(tk::MainForm& form) {
    RECT r{};
    GetWindowRect(Handle(form), &r);
    // The system gives edges, while Rect takes a size: edges 10 and 110 become a width of 100.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  // As the keyboard delivers it to the list, which has the focus: a key-down message.
  void Press(tk::MainForm& form, Key key) {
    const HWND list = static_cast<win32::MainForm&>(form).ListHandle();
    WPARAM code = 0;
    LPARAM flags = 1;  // one press
    switch (key) {
      case Key::kReturn:
        code = VK_RETURN;
        break;
      case Key::kKeypadEnter:
        code = VK_RETURN;
        flags |= 1 << 24;  // the extended key: the keypad's Enter
        break;
      case Key::kF5:
        code = VK_F5;
        break;
      case Key::kF6:
        code = VK_F6;
        break;
      case Key::kSpace:
        code = VK_SPACE;
        break;
      case Key::kLetterA:
        code = 'A';
        break;
    }
    SendMessageW(list, WM_KEYDOWN, code, flags);
    // A real key-up also carries bit 30 (the key was down) and bit 31 (it is going up).
    SendMessageW(list, WM_KEYUP, code, flags | (3u << 30));
  }
  std::string Cell(tk::MainForm& form, int row, int column) {
    const HWND list = static_cast<win32::MainForm&>(form).ListHandle();
    // Asking the count first keeps a missing row apart from an empty cell: with 3 rows, row 3
    // gives the marker.
    if (row >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) return "<not shown>";
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return win32::Narrow(text);
  }

 private:
  static HWND Handle(tk::MainForm& form) { return static_cast<win32::MainForm&>(form).Handle(); }
  win32::Application app_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ToolkitContract, Win32Harness);

}  // namespace
}  // namespace pelmora::contract
