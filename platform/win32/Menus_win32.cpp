// The menu bar, its drop-downs and the context menu, built from the layout; the items whose
// enabled state the window's owner sets.
#include "platform/win32/Toolkit_win32.h"

namespace pelmora::win32 {
namespace {

// Command value 0 becomes menu id 100, apart from the 0 that separators are given.
constexpr UINT kFirstCommandId = 100;

void Append(HMENU menu, const layout::MenuEntry& entry) {
  if (std::string_view(entry.caption) == "-") {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    return;
  }
  AppendMenuW(menu, MF_STRING, CommandId(entry.command), Wide(entry.caption).c_str());
}

}  // namespace

UINT CommandId(layout::Command command) {
  return kFirstCommandId + static_cast<UINT>(command);
}

Menus CreateMenus() {
  Menus menus;
  menus.bar = CreateMenu();
  for (const auto& drop : layout::kMainMenu) {
    const HMENU sub = CreatePopupMenu();
    for (int i = 0; i < drop.count; ++i) Append(sub, drop.items[i]);
    AppendMenuW(menus.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), Wide(drop.caption).c_str());
    // The first drop-down of the layout is kept as file, whatever its caption, so the order of
    // kMainMenu matters.
    if (!menus.file) menus.file = sub;
  }
  // The drop-downs are destroyed along with the bar they hang on; this menu is attached to none
  // and has to be destroyed separately.
  menus.popup = CreatePopupMenu();
  Append(menus.popup, layout::kPopupMenu);
  return menus;
}

bool MenuItem::Enabled() const {
  const UINT state = GetMenuState(menu_, id_, MF_BYCOMMAND);
  // An id that is not in the menu yields -1 and is reported as disabled.
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void MenuItem::SetEnabled(bool enabled) {
  EnableMenuItem(menu_, id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace pelmora::win32
