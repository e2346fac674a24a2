// The mailbox list "Folder.lst": one mailbox folder per line, relative to the data folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// A list's lines in one block: a list of tens of thousands of mailboxes is held for a whole scan.
class FolderLines {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i ? ends_[i - 1] : 0;
    return std::string_view(text_).substr(start, ends_[i] - start);
  }

  void push_back(std::string_view line);
  // Gives back what the block was reserved beyond its lines.
  void shrink_to_fit();

  bool operator==(const FolderLines&) const = default;

 private:
  std::string text_;               // the lines back to back, without their breaks
  std::vector<std::size_t> ends_;  // where each line ends in text_
};

// Lines end at CR LF, LF or CR; a break at the very end starts no further line; a NUL ends the
// text. Lines are kept exactly, blanks included.
FolderLines SplitLines(std::string_view text);

// Reads and decodes the list at path (byte-order mark, else the ANSI code page). Throws Error
// "ファイル <full path> は開けません。 <system text> " when it cannot be opened.
FolderLines ReadFolderList(const std::string& path);

}  // namespace pelmora
