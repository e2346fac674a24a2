// The settings file's integer syntax: arbitrary text never crashes, anything accepted is digits
// after the allowed lead-in, and every 32-bit value survives its decimal and hexadecimal forms.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "settings/IntegerSyntax.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The shape of an accepted text: blanks, a sign, a hex mark with hex digits or decimal digits.
bool WellShaped(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  s.remove_prefix(pos);
  bool hex = false;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(2);
    hex = true;
  } else if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) {
    s.remove_prefix(1);
    hex = true;
  }
  if (s.empty()) return false;
  for (const char c : s) {
    if (hex ? !IsHexDigit(c) : (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pelmora::ParseInteger;
  FuzzedDataProvider in(data, size);
  const auto value = in.ConsumeIntegral<std::int32_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  const auto parsed = ParseInteger(text);
  if (parsed) PELMORA_FUZZ_CHECK(WellShaped(text));

  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(value));
  for (const std::string& form : {std::to_string(value), " " + std::to_string(value),
                                  std::string("$") + hex, std::string("0x") + hex}) {
    PELMORA_FUZZ_CHECK(ParseInteger(form) == value);
    PELMORA_FUZZ_CHECK(!ParseInteger(form + "z"));
  }
  return 0;
}
