// Text decoding for the files the program reads (Folder.lst, INI files). UTF-8 inside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::text {

// Bytes to UTF-8: a byte-order mark selects UTF-8 (EF BB BF), UTF-16LE (FF FE) or UTF-16BE (FE FF)
// and is dropped; without one the bytes are in the system's ANSI code page (Win32: CP_ACP; POSIX:
// the prefix's code page, else the locale's, ja -> CP932). Undecodable bytes never throw.
std::string Decode(const std::vector<std::uint8_t>& bytes);

// UTF-8 <-> UTF-16 for the places that speak UTF-16 (Win32 calls, registry data).
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

}  // namespace pelmora::text
