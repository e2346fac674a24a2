// The count format: every value in range gives its decimal digits grouped by threes, the sign
// kept; every value beyond it gives nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/Locale.h"
#include "scan/CountFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmora;
  std::int64_t value = 0;
  std::memcpy(&value, data, std::min(size, sizeof value));
  const auto text = FormatCount(value);
  PELMORA_FUZZ_CHECK(text.has_value() == (value <= kMaxShownCount && value >= -kMaxShownCount));
  if (!text) return 0;
  const std::string separator = locale::ThousandsSeparator();
  PELMORA_FUZZ_CHECK(!separator.empty());
  // Groups from the right: three digits each, the leftmost one to three.
  std::string digits;
  std::string_view rest = *text;
  if (value < 0) {
    PELMORA_FUZZ_CHECK(rest.starts_with('-'));
    rest.remove_prefix(1);
  }
  bool first = true;
  while (!rest.empty()) {
    const std::size_t at = rest.find(separator);
    const std::string_view group = rest.substr(0, at);
    PELMORA_FUZZ_CHECK(first ? group.size() >= 1 && group.size() <= 3 : group.size() == 3);
    digits += group;
    first = false;
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + separator.size());
    PELMORA_FUZZ_CHECK(at == std::string_view::npos || !rest.empty());
  }
  PELMORA_FUZZ_CHECK(digits == std::to_string(value < 0 ? -value : value));
  return 0;
}
