// Text decoding for the files the program reads (Folder.lst, INI files); the UTF conversions
// both platform layers share are in Utf16.h. UTF-8 inside; every text these functions return is
// valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf16.h"

namespace pelmora::text {

// Bytes to UTF-8: a byte-order mark selects UTF-8 (EF BB BF), UTF-16LE (FF FE) or UTF-16BE (FE FF)
// and is dropped; without one the bytes are in the system's ANSI code page (DecodeAnsi).
// Undecodable bytes never throw.
std::string Decode(const std::vector<std::uint8_t>& bytes);

// Bytes in the system's ANSI code page to UTF-8, as the system's own conversion gives them (Win32:
// CP_ACP; POSIX: the prefix's code page, else the locale's, ja -> 932, with Windows' mappings).
// One implementation per platform.
std::string DecodeAnsi(std::string_view bytes);

}  // namespace pelmora::text
