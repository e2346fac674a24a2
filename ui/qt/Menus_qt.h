// The menu items whose enabled state the window sets. Main thread only.
#pragma once

#include "ui/Toolkit.h"

class QAction;

namespace pelmora::qt {

class MenuItem : public tk::MenuItem {
 public:
  explicit MenuItem(QAction* action) : action_(action) {}
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  QAction* action_;
};

}  // namespace pelmora::qt
