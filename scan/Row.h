// One list row's texts: the caption, then each sub-item. They are kept in one block, one
// allocation a row, since a data folder of many small mailboxes makes tens of thousands of rows.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pelmora {

class Row {
 public:
  explicit Row(std::string_view caption);
  Row(std::string_view caption, std::initializer_list<std::string_view> subItems);

  std::string_view Caption() const;
  int SubItemCount() const;
  // "" for a sub-item that does not exist.
  std::string_view SubItem(int index) const;

  void AppendSubItem(std::string_view text);
  // Replaces a sub-item that exists; false, with nothing changed, for any other.
  bool SetSubItem(int index, std::string_view text);

  bool operator==(const Row&) const = default;

 private:
  // Where cell k starts (the caption is cell 0, sub-item i cell i + 1); the block's end when
  // there is no such cell.
  std::size_t CellStart(int k) const;

  // Each cell as its length (seven bits a byte, low first, high bit set on all but the last)
  // followed by its bytes. Any byte may stand in a text, NUL included.
  std::string cells_;
};

}  // namespace pelmora
