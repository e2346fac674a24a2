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

// Menus: "&" marks the access key; "-" is a separator.
enum class Command { kNone, kOpenFolder1, kExit1, kRefresh1, kOpenFolder2 };

struct MenuEntry {
  const char* caption;
  Command command;
};

struct Menu {
  const char* caption;
  std::array<MenuEntry, 3> items;
  int count;
};

inline constexpr std::array<Menu, 3> kMainMenu{{
    {"ファイル(&F)",
     {{{"フォルダを開く(&O)", Command::kOpenFolder1},
       {"-", Command::kNone},
       {"終了(&X)", Command::kExit1}}},
     3},
    {"表示(&V)", {{{"更新(&R)", Command::kRefresh1}}}, 1},
    {"ヘルプ(&H)", {{{"Pelmora v1.30", Command::kNone}}}, 1},
}};

inline constexpr MenuEntry kPopupMenu{"フォルダを開く(&O)", Command::kOpenFolder2};

inline constexpr int kTimerDefaultInterval = 1000;  // until FormShow sets 500

}  // namespace pelmora::layout
