// The status bar: plain text panels with a lowered bevel; the last one reaches the right edge.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "ui/win32/StatusBar_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/Wide_win32.h"

namespace pelmora::win32 {

using layout::IsPanel;

std::string StatusBar::PanelText(int panel) const {
  if (!hwnd_ || !IsPanel(panel)) return {};
  const auto length = LOWORD(SendMessageW(hwnd_, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(hwnd_, SB_GETTEXTW, static_cast<WPARAM>(panel),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Narrow(text);
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
  if (!hwnd_ || !IsPanel(panel)) return;
  const std::wstring wide = Wide(text);
  SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel),
               reinterpret_cast<LPARAM>(wide.c_str()));
}

int StatusBar::Width() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.right - r.left;
}

int StatusBar::PanelWidth(int panel) const {
  return widths_.Get(panel);
}

void StatusBar::SetPanelWidth(int panel, int width) {
  if (widths_.Set(panel, width)) ApplyParts();
}

void StatusBar::ScalePanels(int num, int den) {
  for (int& width : widths_.widths) width = MulDiv(width, num, den);
  ApplyParts();
}

void StatusBar::ApplyParts() {
  if (!hwnd_) return;
  // Right edges; -1 makes the last panel reach the bar's right edge. A panel narrower than
  // nothing shows as nothing, so the panels after it keep their place.
  std::array<int, layout::kPanelWidths.size()> edges{};
  int right = 0;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    right += std::max(0, widths_.widths[i]);
    edges[i] = right;
  }
  edges.back() = -1;
  SendMessageW(hwnd_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::Repaint() {
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, TRUE);
  UpdateWindow(hwnd_);
}

}  // namespace pelmora::win32
