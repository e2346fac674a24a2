// The main window's layout: every caption, size and setting that both window back ends build from.
// Sizes are pixels at 96 dots per inch; the back ends scale them with the display's density.
#pragma once

#include <array>

namespace pelmora::layout {

inline constexpr const char* kCaption = "Pelmora";
inline constexpr int kClientWidth = 692;  // below the menu bar
inline constexpr int kClientHeight = 345;
inline constexpr const char* kFontName = "ＭＳ ゴシック";
inline constexpr const char* kFallbackFontName = "IPAGothic";
inline constexpr int kFontHeight = 16;  // character height in pixels, internal leading excluded

enum class Align { kLeft, kRight };

struct Column {
  const char* caption;
  int width;
  Align align;
};

inline constexpr std::array<Column, 5> kColumns{{
    {"メールボックス", 200, Align::kLeft},
    {"フォルダ名", 110, Align::kLeft},
    {"フォルダ数", 100, Align::kRight},
    {"ファイル数", 100, Align::kRight},
    {"ファイルサイズ", 150, Align::kRight},
}};

inline constexpr int kStatusBarHeight = 19;
inline constexpr std::array<int, 2> kPanelWidths{50, 50};

// A panel that does not exist is ignored by every back end, as the native bar ignores it.
inline constexpr bool IsPanel(int panel) {
  return panel >= 0 && panel < static_cast<int>(kPanelWidths.size());
}

// The panels' widths as a status bar keeps them: one that does not exist reads as 0 and takes no
// width.
struct PanelWidths {
  int Get(int panel) const { return IsPanel(panel) ? widths[panel] : 0; }
  // False, changing nothing, when there is no such panel.
  bool Set(int panel, int width) {
    if (!IsPanel(panel)) return false;
    widths[panel] = width;
    return true;
  }

  std::array<int, kPanelWidths.size()> widths = kPanelWidths;
};

inline constexpr int kTimerDefaultInterval = 1000;  // until FormShow sets 500

}  // namespace pelmora::layout
