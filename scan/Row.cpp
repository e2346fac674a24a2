/*
 * Packs a row's texts into one string of length-prefixed cells and finds a cell by stepping over
 * those before it. An edit builds a new block and then replaces the old one, so the views that
 * Caption and SubItem return hold only until the row is next changed or destroyed.
 */
#include "scan/Row.h"

namespace pelmora {

namespace {

// Must agree with what PutLength writes, as the blocks are reserved by it: 127 takes one byte, 128
// two.
std::size_t LengthBytes(std::size_t length) {
  std::size_t bytes = 1;
  while (length >>= 7) ++bytes;
  return bytes;
}

void PutLength(std::string& out, std::size_t length) {
  // The test comes last so that an empty text still gets its one zero byte. A length of 300 is
  // written as 0xAC (44 with the high bit set), then 0x02.
  do {
    const auto low = static_cast<unsigned char>(length & 0x7f);
    length >>= 7;
    out += static_cast<char>(length ? low | 0x80 : low);
  } while (length);
}

// The cell at pos, with pos moved past it.
std::string_view Next(const std::string& cells, std::size_t& pos) {
  // Nothing here checks for the block's end: pos must be the start of an existing cell, which
  // callers make sure of first.
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(cells[pos++]);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) break;
  }
  const std::string_view text(cells.data() + pos, length);
  pos += length;
  return text;
}

// cells with text put in [from, to): a block of its own size, not grown by doubling.
std::string Spliced(const std::string& cells, std::size_t from, std::size_t to,
                    std::string_view text) {
  std::string out;
  out.reserve(cells.size() - (to - from) + LengthBytes(text.size()) + text.size());
  out.append(cells, 0, from);
  PutLength(out, text.size());
  out.append(text);
  out.append(cells, to);
  return out;
}

}  // namespace

Row::Row(std::string_view caption) : cells_(Spliced({}, 0, 0, caption)) {}

Row::Row(std::string_view caption, std::initializer_list<std::string_view> subItems) {
  std::size_t size = LengthBytes(caption.size()) + caption.size();
  for (const std::string_view text : subItems) size += LengthBytes(text.size()) + text.size();
  cells_.reserve(size);
  PutLength(cells_, caption.size());
  cells_.append(caption);
  for (const std::string_view text : subItems) {
    PutLength(cells_, text.size());
    cells_.append(text);
  }
}

std::size_t Row::CellStart(int k) const {
  std::size_t pos = 0;
  for (; k > 0 && pos < cells_.size(); --k) Next(cells_, pos);
  return pos;
}

std::string_view Row::Caption() const {
  std::size_t pos = 0;
  return Next(cells_, pos);
}

int Row::SubItemCount() const {
  int cells = 0;
  for (std::size_t pos = 0; pos < cells_.size(); ++cells) Next(cells_, pos);
  return cells - 1;
}

std::string_view Row::SubItem(int index) const {
  // An index of -1 would otherwise reach cell 0, the caption.
  if (index < 0) return {};
  std::size_t pos = CellStart(index + 1);
  return pos < cells_.size() ? Next(cells_, pos) : std::string_view();
}

void Row::AppendSubItem(std::string_view text) {
  cells_ = Spliced(cells_, cells_.size(), cells_.size(), text);
}

bool Row::SetSubItem(int index, std::string_view text) {
  if (index < 0) return false;
  const std::size_t from = CellStart(index + 1);
  if (from == cells_.size()) return false;
  std::size_t to = from;
  // Called only to move the end past the old cell, length bytes included, so that the splice
  // replaces both.
  Next(cells_, to);
  cells_ = Spliced(cells_, from, to, text);
  return true;
}

}  // namespace pelmora
