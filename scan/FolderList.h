// The mailbox list "Folder.lst": one mailbox folder per line, relative to the data folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Lines end at CR LF, LF or CR; a break at the very end starts no further line; a NUL ends the
// text. Lines are kept exactly, blanks included.
std::vector<std::string> SplitLines(std::string_view text);

// Reads and decodes the list at path (byte-order mark, else the ANSI code page). Throws Error
// "ファイル <full path> は開けません。 <system text> " when it cannot be opened.
std::vector<std::string> ReadFolderList(const std::string& path);

}  // namespace pelmora
