// The application: the message loop and its pumps, the hand-over's wake,
// the error box, the title and the ghosting switch.
#include "ui/win32/Application_win32.h"

#include <commctrl.h>

#include <stdexcept>

#include "platform/Process.h"
#include "platform/win32/SystemProc_win32.h"
#include "platform/win32/Wide_win32.h"
#include "ui/ErrorBox.h"
#include "ui/Title.h"
#include "ui/win32/MainForm_win32.h"
#include "workers/HandOver.h"

namespace pelmora::win32 {
namespace {

constexpr wchar_t kWakeClass[] = L"PelmoraHandOver";
constexpr UINT kWakeMessage = WM_APP + 1;

}  // namespace

int ShowCommandFor(int requested) {
  return requested == SW_SHOWMAXIMIZED || requested == SW_SHOWMINNOACTIVE ? requested
                                                                          : SW_SHOWNORMAL;
}

Application::Application(HINSTANCE instance) : instance_(instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  title_ = Wide(ProvisionalTitle(process::ExecutablePath()));

  WNDCLASSEXW wake{};
  wake.cbSize = sizeof wake;
  wake.lpfnWndProc = WakeProc;
  wake.hInstance = instance_;
  wake.lpszClassName = kWakeClass;
  RegisterClassExW(&wake);  // fails harmlessly when an earlier Application registered it
  wake_ =
      CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr);
  SetWindowLongPtrW(wake_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  const HWND target = wake_;
  // A wake that could not be posted (a full queue) must count as not sent, so that the next
  // request or nudge tries again.
  HandOver::Main().SetWake([target] {
    if (!PostMessageW(target, kWakeMessage, 0, 0)) throw std::runtime_error("wake not posted");
  });
}

Application::~Application() {
  HandOver::Main().SetWake([] {});
  if (wake_) DestroyWindow(wake_);
}

LRESULT CALLBACK Application::WakeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kWakeMessage) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (auto* app = reinterpret_cast<Application*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
    app->Guard([] { HandOver::Main().ServePending(); });
  }
  return 0;
}

HWND Application::MainWindow() const {
  return main_ ? main_->Handle() : nullptr;
}

std::unique_ptr<tk::MainForm> Application::CreateMainForm(tk::EventSink& events,
                                                          const RowModel& rows) {
  auto form = std::make_unique<MainForm>(*this, events, rows);
  if (!main_) main_ = form.get();
  return form;
}

std::string Application::Title() const {
  return Narrow(title_);
}

void Application::SetTitle(const std::string& title) {
  title_ = Wide(title);
}

void Application::Dispatch(MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message ends the main loop once control is back there; later messages still run.
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      continue;
    }
    Dispatch(msg);
  }
  Guard([] { HandOver::Main().ServePending(); });
}

void Application::WaitMessages() {
  // Input already in the queue, seen by an earlier look or not, ends the wait at once; the
  // hand-over's wake is a posted message.
  MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  ProcessMessages();
}

void Application::Run() {
  MSG msg;
  while (!terminated_) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      Guard([] { HandOver::Main().ServePending(); });
    }
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void Application::ShowError(const std::string& text) {
  MessageBoxW(MainWindow(), Wide(text).c_str(), title_.c_str(), MB_ICONERROR | MB_OK);
}

void Application::ShowCaught(const std::exception& e) noexcept {
  try {
    ShowError(ErrorBoxText(ExceptionText(e)));
  } catch (...) {
    // Nothing is left to show it with (out of memory while building the text).
  }
}

void Application::DisableGhosting() {
  // The version that the compatibility layer reports may be an older one; ask the kernel.
  using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto getVersion = SystemProc<GetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!getVersion || getVersion(&version) != 0) return;
  const bool atLeastXp =
      version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || !atLeastXp) return;
  using DisableFn = void(WINAPI*)();
  if (const auto disable = SystemProc<DisableFn>(L"user32.dll", "DisableProcessWindowsGhosting")) {
    disable();
  }
}

}  // namespace pelmora::win32
