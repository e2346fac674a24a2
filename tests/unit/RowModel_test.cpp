#include "scan/RowModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

// Writes down what a view is told, one line each.
class RecordingView : public RowView {
 public:
  void RowsCleared() override { told.push_back("cleared"); }
  void RowAppended(int row) override { told.push_back("row " + std::to_string(row)); }
  void CellChanged(int row, int column) override {
    told.push_back("cell " + std::to_string(row) + "," + std::to_string(column));
  }
  std::vector<std::string> told;
};

// Two mailbox rows as the scan leaves them: four sub-items, the size cell empty.
void TwoRows(RowModel& rows) {
  for (const char* caption : {"alice", "bob"}) {
    rows.Append(caption);
    for (const char* text : {"Inbox", "1", "2", ""}) rows.AppendSubItem(text);
  }
}

TEST(RowModel, OnlyCellsThatExistCanBeReplaced) {
  RowModel rows;
  TwoRows(rows);
  rows.Append("half");  // a row whose scan stopped after its caption
  struct Case {
    int row, index;
    bool replaced;
  } cases[] = {
      {.row = 0, .index = kSizeItem, .replaced = true},
      {.row = 1, .index = kFolderNameItem, .replaced = true},
      {.row = -1, .index = kSizeItem, .replaced = false},
      {.row = 3, .index = kSizeItem, .replaced = false},
      {.row = 2, .index = kSizeItem, .replaced = false},
      {.row = 1, .index = -1, .replaced = false},
      {.row = 1, .index = kSubItemCount, .replaced = false},
  };
  for (const Case& c : cases) {
    RecordingView view;
    rows.SetView(&view);
    view.told.clear();
    EXPECT_EQ(rows.SetSubItem(c.row, c.index, "9"), c.replaced) << c.row << "," << c.index;
    EXPECT_EQ(rows.SubItem(c.row, c.index), c.replaced ? "9" : "") << c.row << "," << c.index;
    EXPECT_EQ(view.told.size(), c.replaced ? 1u : 0u) << c.row << "," << c.index;
    rows.SetView(nullptr);
  }
  EXPECT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.SubItemCount(2), 0);
  EXPECT_EQ(rows.SubItemCount(3), 0);
  EXPECT_EQ(rows.Caption(-1), "");
  EXPECT_EQ(rows.Caption(2), "half");
}

TEST(RowModel, TheViewIsToldEveryChangeWithTheColumnThatShowsIt) {
  RowModel rows;
  rows.AppendSubItem("lost");  // no row yet: nothing to append to
  EXPECT_EQ(rows.Count(), 0);

  RecordingView view;
  rows.SetView(&view);
  TwoRows(rows);
  rows.SetSubItem(1, kSizeItem, "1,234");
  rows.Clear();
  EXPECT_EQ(view.told,
            (std::vector<std::string>{"cleared", "row 0", "cell 0,1", "cell 0,2", "cell 0,3",
                                      "cell 0,4", "row 1", "cell 1,1", "cell 1,2", "cell 1,3",
                                      "cell 1,4", "cell 1,4", "cleared"}));
  EXPECT_EQ(ColumnOf(kSizeItem), 4);

  // A view attached later is shown what is there.
  TwoRows(rows);
  RecordingView late;
  rows.SetView(&late);
  EXPECT_EQ(late.told, (std::vector<std::string>{"cleared", "row 0", "row 1"}));
  EXPECT_EQ(rows.All()[1], (Row{"bob", {"Inbox", "1", "2", ""}}));

  // Taken out, the rows leave the model empty, as a Clear does.
  late.told.clear();
  const Rows taken = rows.Take();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], (Row{"alice", {"Inbox", "1", "2", ""}}));
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_EQ(late.told, (std::vector<std::string>{"cleared"}));
  rows.SetView(nullptr);
}

}  // namespace
}  // namespace pelmora
