// The menu bar, its drop-downs and the context menu, built from the layout; the items whose
// enabled state the window's owner sets.
#include "ui/win32/Menus_win32.h"

#include "platform/win32/Wide_win32.h"
#include "ui/Commands.h"
#include "ui/Layout.h"

namespace pelmora::win32 {
namespace {

// Turns the layout's menu tables into native menus and maps between events and command
// identifiers. Both directions rest on the same sum, this base plus the event's number, so an
// event numbered 3 has identifier 103.
constexpr UINT kFirstCommandId = 100;

void Append(HMENU menu, const layout::MenuEntry& entry) {
  if (std::string_view(entry.caption) == "-") {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  AppendMenuW(menu, MF_STRING, CommandId(entry.event), Wide(entry.caption).c_str());
}

void AppendAll(HMENU menu, const layout::Menu& entries) {
  for (int i = 0; i < entries.count; ++i) Append(menu, entries.items[i]);
}

}  // namespace

UINT CommandId(tk::Event event) {
  return kFirstCommandId + static_cast<UINT>(event);
}

// Searches the tables instead of subtracting the base, so an identifier no entry carries gives
// kNone. The drop-downs are listed by index here, while CreateMenus loops over all of kMainMenu.
tk::Event CommandEvent(UINT id) {
  for (const layout::Menu* menu :
       {&layout::kMainMenu[0], &layout::kMainMenu[1], &layout::kMainMenu[2], &layout::kPopupMenu}) {
    for (int i = 0; i < menu->count; ++i)
      if (CommandId(menu->items[i].event) == id) return menu->items[i].event;
  }
  return tk::Event::kNone;
}

Menus CreateMenus() {
  Menus menus;
  menus.bar = CreateMenu();
  for (const auto& drop : layout::kMainMenu) {
    const HMENU sub = CreatePopupMenu();
    AppendAll(sub, drop);
    // With MF_POPUP the identifier argument carries the submenu's handle, and destroying the bar
    // then destroys the submenu too.
    AppendMenuW(menus.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), Wide(drop.caption).c_str());
    menus.opening.push_back({sub, drop.opening});
    if (drop.opening == tk::Event::kFile1Click) menus.file = sub;
  }
  // Belongs to no bar, so destroying the bar leaves it alive.
  menus.popup = CreatePopupMenu();
  AppendAll(menus.popup, layout::kPopupMenu);
  return menus;
}

bool MenuItem::Enabled() const {
  const UINT state = GetMenuState(menu_, id_, MF_BYCOMMAND);
  // GetMenuState returns -1 when the menu has no such item, which reads as disabled.
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void MenuItem::SetEnabled(bool enabled) {
  EnableMenuItem(menu_, id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace pelmora::win32
