// The toolkit contract against the in-memory fake that the window's rule tests run on.
#include "gui/ToolkitContract.h"

#include <map>
#include <optional>

#include "fixtures/FakeToolkit.h"
#include "ui/Commands.h"

namespace pelmora::contract {
namespace {

class FakeHarness {
 public:
  std::unique_ptr<tk::MainForm> Create(tk::EventSink& events, const RowModel& rows) {
    auto form = app_.CreateMainForm(events, rows);
    rows_[form.get()] = &rows;
    return form;
  }
  void Settle(tk::MainForm&) {}
  void Maximise(tk::MainForm& form) { Fake(form).maximised = true; }
  void Minimise(tk::MainForm& form) { Fake(form).minimised = true; }
  bool Maximised(tk::MainForm& form) { return Fake(form).maximised; }
  bool Minimised(tk::MainForm& form) { return Fake(form).minimised; }
  Rect Native(tk::MainForm& form) { return Outer(form); }
  // The fake has no keys of its own: it fires what the command table names.
  void Press(tk::MainForm& form, Key key) {
    const auto table = key == Key::kF5 ? std::optional(layout::Key::kF5)
                       : key == Key::kReturn || key == Key::kKeypadEnter
                           ? std::optional(layout::Key::kEnter)
                           : std::nullopt;
    if (table) Fake(form).Fire(layout::KeyEvent(*table));
  }
  // The fake draws nothing: what it shows is what its rows hold, once it has been told of them.
  std::string Cell(tk::MainForm& form, int row, int column) {
    auto& fake = Fake(form);
    if (row >= fake.list.shown) return "<not shown>";
    const RowModel& rows = *rows_.at(&form);
    return column == 0 ? rows.Caption(row) : rows.SubItem(row, column - 1);
  }

 private:
  static fake::MainForm& Fake(tk::MainForm& form) { return static_cast<fake::MainForm&>(form); }
  fake::Application app_;
  std::map<const tk::MainForm*, const RowModel*> rows_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ToolkitContract, FakeHarness);

}  // namespace
}  // namespace pelmora::contract
