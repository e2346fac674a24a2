// Sizes and fonts at a display density. The functions that know per-monitor densities are looked
// up at run time, so the program still starts on systems that lack them.
#pragma once

#include <windows.h>

namespace pelmora::win32::dpi {

// A size given at 96 dots per inch, at dpi.
int Scale(int value, int dpi);
// The window's density; without per-monitor support, the screen's.
int ForWindow(HWND hwnd);
// The outer size of a window whose client area is width x height at dpi.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, bool menu, int dpi);
// The window font at dpi: the layout's face, else a Japanese monospaced face, 16 pixels at 96 dpi.
HFONT CreateWindowFont(int dpi);
// The system's status-bar font at dpi.
HFONT CreateStatusFont(int dpi);
// The program's icon (the resource MAINICON of instance) at the size the system gives a window's
// large icon (Alt+Tab) or small one (title bar, taskbar) at dpi; null when it cannot be loaded.
HICON LoadWindowIcon(HINSTANCE instance, bool small, int dpi);

}  // namespace pelmora::win32::dpi
