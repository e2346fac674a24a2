// What every toolkit back end does alike: one table of cases, run against the in-memory fake, the
// Qt window and the Win32 window, so that a difference between them fails a test. Each back end
// brings a harness:
//   Harness()                                      makes the back end's application
//   std::unique_ptr<tk::MainForm> Create(tk::EventSink&, const RowModel&)
//   void Settle(tk::MainForm&)                     lets the window system deliver what is pending
//   void Maximise(tk::MainForm&), Minimise(tk::MainForm&)
//   bool Maximised(tk::MainForm&), Minimised(tk::MainForm&)
//   Rect Native(tk::MainForm&)                     the outer rectangle as the window system has it
//   std::string Cell(tk::MainForm&, int row, int column)   the text the list shows
//   void Press(tk::MainForm&, contract::Key)       the key pressed while the list has the focus
// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "scan/RowModel.h"
#include "ui/Toolkit.h"

namespace pelmora::contract {

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

// Keeps the events it is given and does nothing with them: the contract is the back end's alone.
// Close queries are allowed.
class QuietSink : public tk::EventSink {
 public:
  void Fire(tk::Event event) override { fired.push_back(event); }
  bool CloseQuery() override { return true; }
  std::vector<tk::Event> fired;
};

// Keys as a user presses them.
enum class Key { kReturn, kKeypadEnter, kF5, kF6, kSpace, kLetterA };

inline Rect Outer(const tk::MainForm& form) {
  return {form.Left(), form.Top(), form.Width(), form.Height()};
}

// As the first show applies stored values: each on its own, in this order.
inline void Apply(tk::MainForm& form, const Rect& r) {
  form.SetTop(r.top);
  form.SetLeft(r.left);
  form.SetWidth(r.width);
  form.SetHeight(r.height);
}

template <class Harness>
class ToolkitContract : public ::testing::Test {
 protected:
  ~ToolkitContract() override {
    for (auto& rows : models_) rows->SetView(nullptr);
  }
  // A new main window, hidden, its list attached to rows of its own.
  tk::MainForm& Create() {
    models_.push_back(std::make_unique<RowModel>());
    forms_.push_back(harness_.Create(sink_, *models_.back()));
    models_.back()->SetView(&forms_.back()->ListView1());
    return *forms_.back();
  }
  RowModel& Rows() { return *models_.back(); }

  Harness harness_;
  QuietSink sink_;
  // Rows outlive the forms that show them.
  std::vector<std::unique_ptr<RowModel>> models_;
  std::vector<std::unique_ptr<tk::MainForm>> forms_;
};

TYPED_TEST_SUITE_P(ToolkitContract);

TYPED_TEST_P(ToolkitContract, PanelsKeepTextAndWidthAndIgnoreThoseThatDoNotExist) {
  tk::StatusBar& bar = this->Create().StatusBar1();
  struct Case {
    int panel;
    const char* text;
    int width;
    bool exists;
  } cases[] = {
      {.panel = 0, .text = "C:\\データ\\", .width = 120, .exists = true},
      {.panel = 1, .text = "1", .width = 50, .exists = true},
      {.panel = -1, .text = "never", .width = 9, .exists = false},
      {.panel = 2, .text = "never", .width = 9, .exists = false},
      {.panel = 1000, .text = "never", .width = 9, .exists = false},
  };
  for (const Case& c : cases) {
    bar.SetPanelText(c.panel, c.text);
    bar.SetPanelWidth(c.panel, c.width);
    EXPECT_EQ(bar.PanelText(c.panel), c.exists ? c.text : "") << c.panel;
    EXPECT_EQ(bar.PanelWidth(c.panel), c.exists ? c.width : 0) << c.panel;
  }
  // The panels that exist kept what they were given.
  EXPECT_EQ(bar.PanelText(0), "C:\\データ\\");
  EXPECT_EQ(bar.PanelWidth(0), 120);
  EXPECT_EQ(bar.PanelText(1), "1");
  EXPECT_EQ(bar.PanelWidth(1), 50);
}

TYPED_TEST_P(ToolkitContract, TheListShowsItsRowsAndOneSelectionAmongThem) {
  tk::MainForm& form = this->Create();
  tk::ListView& list = form.ListView1();
  RowModel& rows = this->Rows();
  for (const char* caption : {"b", "a", "ｃ"}) {
    rows.Append(caption);
    for (const char* text : {"Inbox", "1", "2", ""}) rows.AppendSubItem(text);
  }
  rows.AppendSubItem("no column shows this");
  rows.SetSubItem(1, kSizeItem, "1,234");
  this->harness_.Settle(form);
  for (int row = 0; row < rows.Count(); ++row) {
    for (int column = 0; column < list.ColumnCount(); ++column) {
      EXPECT_EQ(this->harness_.Cell(form, row, column),
                column == 0 ? rows.Caption(row) : rows.SubItem(row, column - 1))
          << row << "," << column;
    }
  }

  EXPECT_EQ(list.SelCount(), 0);
  EXPECT_EQ(list.Selected(), -1);
  struct Case {
    int select, selected;  // -1: none
  } cases[] = {
      {.select = 1, .selected = 1}, {.select = 2, .selected = 2},  {.select = -1, .selected = -1},
      {.select = 0, .selected = 0}, {.select = 3, .selected = -1}, {.select = 2, .selected = 2},
  };
  for (const Case& c : cases) {
    list.Select(c.select);
    EXPECT_EQ(list.Selected(), c.selected) << c.select;
    EXPECT_EQ(list.SelCount(), c.selected < 0 ? 0 : 1) << c.select;
  }
  // Emptied, the list has nothing selected and nothing to select.
  rows.Clear();
  this->harness_.Settle(form);
  EXPECT_EQ(list.SelCount(), 0);
  list.Select(0);
  EXPECT_EQ(list.Selected(), -1);
}

// A scan's burst: rows made with a repaint after each, faster than a screen shows frames, then
// sizes landing from the last row up. Once settled, the list shows exactly the rows.
TYPED_TEST_P(ToolkitContract, AfterABurstTheListShowsExactlyTheRows) {
  tk::MainForm& form = this->Create();
  form.Show();
  this->harness_.Settle(form);
  tk::ListView& list = form.ListView1();
  RowModel& rows = this->Rows();
  constexpr int kRows = 300;
  for (int i = 0; i < kRows; ++i) {
    rows.Append("user" + std::to_string(i));
    for (const std::string& text : {"Box\\" + std::to_string(i), std::to_string(i % 7),
                                    std::to_string(i % 11), std::string()})
      rows.AppendSubItem(text);
    list.Repaint();
  }
  for (int i = kRows - 1; i >= 0; --i) rows.SetSubItem(i, kSizeItem, std::to_string(i * 1000));
  rows.SetSubItem(0, kSizeItem, "changed twice");
  this->harness_.Settle(form);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < list.ColumnCount(); ++column) {
      ASSERT_EQ(this->harness_.Cell(form, row, column),
                column == 0 ? rows.Caption(row) : rows.SubItem(row, column - 1))
          << row << "," << column;
    }
  }
  EXPECT_EQ(this->harness_.Cell(form, kRows, 0), "<not shown>");
}

TYPED_TEST_P(ToolkitContract, ColumnWidthsAsSetAndNoneOutsideTheColumns) {
  tk::ListView& list = this->Create().ListView1();
  ASSERT_EQ(list.ColumnCount(), 5);
  const int widths[] = {0, 1, 300, 77, 150};
  for (int column = 0; column < 5; ++column) list.SetColumnWidth(column, widths[column]);
  for (int column : {-1, 5, 99}) {
    list.SetColumnWidth(column, 40);
    EXPECT_EQ(list.ColumnWidth(column), 0) << column;
  }
  for (int column = 0; column < 5; ++column)
    EXPECT_EQ(list.ColumnWidth(column), widths[column]) << column;
}

// What a close stores and the next start applies: the outer rectangle, frame included. Maximised,
// the maximised rectangle is stored; minimised, the normal placement the system keeps. The next
// start applies every stored value (0 too) and shows a normal window there.
TYPED_TEST_P(ToolkitContract, GeometryComesBackOnTheNextStart) {
  enum class State { kNormal, kMaximised, kMinimised };
  struct Case {
    const char* name;
    Rect stored;
    State state;
  } cases[] = {
      {.name = "normal", .stored = {100, 64, 512, 300}, .state = State::kNormal},
      {.name = "top-left corner", .stored = {0, 0, 520, 310}, .state = State::kNormal},
      {.name = "maximised", .stored = {40, 30, 500, 300}, .state = State::kMaximised},
      {.name = "minimised", .stored = {40, 30, 500, 300}, .state = State::kMinimised},
  };
  auto& h = this->harness_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::MainForm& first = this->Create();
    Apply(first, c.stored);
    first.Show();
    h.Settle(first);
    EXPECT_EQ(h.Native(first), c.stored);
    EXPECT_EQ(Outer(first), c.stored);
    if (c.state == State::kMaximised) h.Maximise(first);
    if (c.state == State::kMinimised) h.Minimise(first);
    h.Settle(first);
    ASSERT_EQ(h.Maximised(first), c.state == State::kMaximised);
    ASSERT_EQ(h.Minimised(first), c.state == State::kMinimised);
    const Rect closed = Outer(first);
    EXPECT_EQ(closed, c.state == State::kMaximised ? h.Native(first) : c.stored);
    if (c.state == State::kMaximised) {
      EXPECT_NE(closed, c.stored);
    }

    tk::MainForm& next = this->Create();
    Apply(next, closed);
    next.Show();
    h.Settle(next);
    EXPECT_FALSE(h.Maximised(next));
    EXPECT_FALSE(h.Minimised(next));
    EXPECT_EQ(h.Native(next), closed);
    EXPECT_EQ(Outer(next), closed);
  }
}

// Enter opens the selected row as a double-click does, with or without a selection (the handler
// has the guard); F5 refreshes; other keys fire nothing.
TYPED_TEST_P(ToolkitContract, EnterAndF5FireTheirCommandsAndOtherKeysNothing) {
  tk::MainForm& form = this->Create();
  RowModel& rows = this->Rows();
  rows.Append("a");
  for (const char* text : {"Inbox", "1", "2", ""}) rows.AppendSubItem(text);
  form.Show();
  this->harness_.Settle(form);
  struct Case {
    const char* name;
    Key key;
    int select;  // -1: none
    tk::Event fired;
  } cases[] = {
      {"Enter", Key::kReturn, 0, tk::Event::kListView1DblClick},
      {"Enter, no selection", Key::kReturn, -1, tk::Event::kListView1DblClick},
      {"keypad Enter", Key::kKeypadEnter, 0, tk::Event::kListView1DblClick},
      {"F5", Key::kF5, 0, tk::Event::kRefresh1Click},
      {"F5, no selection", Key::kF5, -1, tk::Event::kRefresh1Click},
      {"F6", Key::kF6, 0, tk::Event::kNone},
      {"Space", Key::kSpace, 0, tk::Event::kNone},
      {"A", Key::kLetterA, 0, tk::Event::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.ListView1().Select(c.select);
    this->harness_.Settle(form);
    this->sink_.fired.clear();
    this->harness_.Press(form, c.key);
    this->harness_.Settle(form);
    const std::vector<tk::Event> none, one{c.fired};
    EXPECT_EQ(this->sink_.fired, c.fired == tk::Event::kNone ? none : one);
  }
}

REGISTER_TYPED_TEST_SUITE_P(ToolkitContract, PanelsKeepTextAndWidthAndIgnoreThoseThatDoNotExist,
                            TheListShowsItsRowsAndOneSelectionAmongThem,
                            AfterABurstTheListShowsExactlyTheRows,
                            ColumnWidthsAsSetAndNoneOutsideTheColumns,
                            GeometryComesBackOnTheNextStart,
                            EnterAndF5FireTheirCommandsAndOtherKeysNothing);

}  // namespace pelmora::contract
