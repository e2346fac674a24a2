/*
 * Turns 96-dpi layout sizes into pixels, window sizes, fonts and icons for one density. Each
 * function that prefers a density-aware user32 call looks it up once, into a function-local
 * static, and takes an older system-wide call when the lookup gives null. ForWindow supplies the
 * density; with a null window it gives the screen's, which the fallbacks use as the base to
 * rescale from. Callers own the fonts and icons returned.
 */
#include "ui/win32/Dpi_win32.h"

#include <array>

#include "platform/win32/SystemProc_win32.h"
#include "platform/win32/Wide_win32.h"
#include "ui/Layout.h"

namespace pelmora::win32::dpi {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using ParametersForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
using MetricsForDpiFn = int(WINAPI*)(int, UINT);

// Called only for a face that matches the query, so being called at all is the answer; returning 0
// ends the enumeration at the first match.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Asked before creating a font because GDI silently substitutes another face for a missing name
// instead of failing.
bool FaceInstalled(const std::wstring& face) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(query.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &query, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

int Scale(int value, int dpi) {
  // MulDiv rounds to nearest and keeps the sign: 16 at 144 dpi gives 24.
  return MulDiv(value, dpi, USER_DEFAULT_SCREEN_DPI);
}

int ForWindow(HWND hwnd) {
  static const auto forWindow = SystemProc<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (forWindow && hwnd) {
    // A result of 0 means an invalid window, so the screen's density is used instead.
    if (const UINT dpi = forWindow(hwnd)) return static_cast<int>(dpi);
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, bool menu, int dpi) {
  static const auto adjust = SystemProc<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  if (adjust) {
    adjust(&r, style, menu, exStyle, static_cast<UINT>(dpi));
  } else {
    // This call takes no density, so the frame is measured at the system's and dpi has no effect
    // here.
    AdjustWindowRectEx(&r, style, menu, exStyle);
  }
  // The adjusted left and top are usually negative, so the size is the difference, not right and
  // bottom alone.
  return {r.right - r.left, r.bottom - r.top};
}

HFONT CreateWindowFont(int dpi) {
  LOGFONTW font{};
  // Negative asks for character height without internal leading; a positive value would mean the
  // whole cell.
  font.lfHeight = -Scale(layout::kFontHeight, dpi);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // The layout's face under its Japanese and its English name, then monospaced Japanese faces
  // that other systems carry; failing all, whatever monospaced face can show Japanese.
  static const std::array<std::wstring, 4> faces{Wide(layout::kFontName), L"MS Gothic",
                                                 Wide(layout::kFallbackFontName), L"IPAゴシック"};
  for (const auto& face : faces) {
    if (FaceInstalled(face)) {
      lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
      return CreateFontIndirectW(&font);
    }
  }
  // The face name is still empty here, so charset, pitch and family steer GDI's choice.
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  return CreateFontIndirectW(&font);
}

HFONT CreateStatusFont(int dpi) {
  static const auto forDpi =
      SystemProc<ParametersForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (forDpi &&
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    return CreateFontIndirectW(&metrics.lfStatusFont);
  }
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    // Given at the system's density; bring it to this window's.
    const int system = ForWindow(nullptr);
    // For example, -12 at a system density of 96 becomes -18 at 144.
    metrics.lfStatusFont.lfHeight = MulDiv(metrics.lfStatusFont.lfHeight, dpi, system);
    return CreateFontIndirectW(&metrics.lfStatusFont);
  }
  return nullptr;  // the bar keeps its own font
}

HICON LoadWindowIcon(HINSTANCE instance, bool small, int dpi) {
  static const auto metrics = SystemProc<MetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
  const int which = small ? SM_CXSMICON : SM_CXICON;
  // Without per-monitor metrics, the system's size at the screen's density, scaled.
  const int size = metrics ? metrics(which, static_cast<UINT>(dpi))
                           : MulDiv(GetSystemMetrics(which), dpi, ForWindow(nullptr));
  // Loaded without LR_SHARED, so the caller must release it with DestroyIcon.
  return static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace pelmora::win32::dpi
