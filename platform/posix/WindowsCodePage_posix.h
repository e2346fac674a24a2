// Decoding as Windows decodes its ANSI code pages, byte for byte: what the tables made from Wine
// say (CodePageTable_posix.h), and for the pairs of a double-byte code page what iconv says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/posix/CodePageTable_posix.h"

namespace pelmora::posix {

// The table of the code page iconv calls name ("CP932"), or null for one without a table.
const WindowsCodePage* FindWindowsCodePage(std::string_view name);

// How many bytes at the start of bytes (not empty) decode as one piece: 2 for a lead byte with
// its pair, else 1. A NUL is never the second byte of a pair.
std::size_t PieceLength(const WindowsCodePage& page, std::string_view bytes);

// Appends bytes decoded to out as UTF-8. Any thread.
void Decode(const WindowsCodePage& page, std::string_view bytes, std::string& out);

}  // namespace pelmora::posix
