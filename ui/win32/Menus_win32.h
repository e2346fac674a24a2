// The menus built from the command table, and the items whose enabled state the window sets.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

#include "ui/Toolkit.h"

namespace pelmora::win32 {

// The command identifier (WM_COMMAND's low word) of a menu entry that fires the event, and back:
// kNone for an identifier that no entry of the command table has or whose entry fires nothing.
UINT CommandId(tk::Event event);
tk::Event CommandEvent(UINT id);

class MenuItem final : public tk::MenuItem {
 public:
  MenuItem(HMENU menu, UINT id) : menu_(menu), id_(id) {}
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  HMENU menu_;
  UINT id_;
};

// The menus built from the layout: the menu bar with its drop-downs and the context menu.
struct Menus {
  HMENU bar = nullptr;
  HMENU file = nullptr;  // the drop-down that holds OpenFolder1
  HMENU popup = nullptr;
  std::vector<std::pair<HMENU, tk::Event>> opening;  // each drop-down and what its opening fires
};
Menus CreateMenus();

}  // namespace pelmora::win32
