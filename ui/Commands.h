// The command table: every menu entry with the event it fires, read by both window back ends.
#pragma once

#include <array>

#include "ui/Toolkit.h"

namespace pelmora::layout {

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

}  // namespace pelmora::layout
