// The integer syntax of the settings file's values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmora {

// Converts the whole text, or fails (nullopt). Leading U+0020 blanks are skipped (no other white
// space); an optional "+" or "-" follows; then either a hexadecimal number after "$", "x", "X",
// "0x" or "0X" (at most 32 bits, read as a signed 32-bit value, then negated for "-"), or a
// decimal number within the signed 32-bit range. Nothing may follow the digits.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace pelmora
