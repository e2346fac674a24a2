// The main window's layout: every caption, size and setting that both window back ends build from.
// Sizes are pixels at 96 dots per inch; the back ends scale them with the display's density.
#pragma once

#include <array>

#include "ui/Toolkit.h"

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

// The command table: every menu entry with the event it fires, read by both window back ends.
// "&" marks the access key; "-" is a separator. tk::Event::kNone fires nothing.
struct MenuEntry {
  const char* caption;
  tk::Event event;
};

struct Menu {
  const char* caption;  // empty for the context menu
  tk::Event opening;    // fired as the menu is about to open, before it is shown
  std::array<MenuEntry, 3> items;
  int count;
};

inline constexpr std::array<Menu, 3> kMainMenu{{
    {"ファイル(&F)",
     tk::Event::kFile1Click,
     {{{"フォルダを開く(&O)", tk::Event::kOpenFolder1Click},
       {"-", tk::Event::kNone},
       {"終了(&X)", tk::Event::kExit1Click}}},
     3},
    {"表示(&V)", tk::Event::kNone, {{{"更新(&R)", tk::Event::kRefresh1Click}}}, 1},
    {"ヘルプ(&H)", tk::Event::kNone, {{{"Pelmora v1.30", tk::Event::kNone}}}, 1},
}};

// PopupMenu1, the list's context menu.
inline constexpr Menu kPopupMenu{
    "", tk::Event::kPopupMenu1Popup, {{{"フォルダを開く(&O)", tk::Event::kOpenFolder2Click}}}, 1};

inline constexpr int kTimerDefaultInterval = 1000;  // until FormShow sets 500

}  // namespace pelmora::layout
