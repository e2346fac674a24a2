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

// The keys the window answers, wherever the focus is in it: Enter opens the selected row's folder
// as a double-click does (the same handler, with its guard for no selection), F5 runs Refresh.
// No menu caption shows them.
enum class Key { kEnter, kF5 };

struct KeyEntry {
  Key key;
  tk::Event event;
};

inline constexpr std::array<KeyEntry, 2> kKeys{{
    {Key::kEnter, tk::Event::kListView1DblClick},
    {Key::kF5, tk::Event::kRefresh1Click},
}};

// The event a key fires; kNone for a key not in the table.
constexpr tk::Event KeyEvent(Key key) {
  for (const KeyEntry& entry : kKeys)
    if (entry.key == key) return entry.event;
  return tk::Event::kNone;
}

}  // namespace pelmora::layout
