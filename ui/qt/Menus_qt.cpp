/*
 * Forwards a menu item's enabled state to the QAction, which alone stores it.
 */
#include "ui/qt/Menus_qt.h"

#include <QAction>

namespace pelmora::qt {

bool MenuItem::Enabled() const {
  return action_->isEnabled();
}
void MenuItem::SetEnabled(bool enabled) {
  action_->setEnabled(enabled);
}

}  // namespace pelmora::qt
