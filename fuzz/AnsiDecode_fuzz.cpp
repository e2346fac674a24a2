// ANSI text decoded as Windows decodes it, in every code page a locale can have and in two that
// go through iconv alone: the text is well-formed UTF-8, and decoding piece by piece, with offsets,
// or in parts to a sink gives the same text as decoding the whole.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/CodePageTable_posix.h"

namespace {

using namespace pelmora;

std::vector<std::string> CodePages() {
  std::vector<std::string> names = {"EUC-JP", "CP1361"};
  for (const posix::WindowsCodePage& page : posix::kWindowsCodePages) {
    names.push_back("CP" + std::to_string(page.number));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> kNames = CodePages();
  if (size == 0) return 0;
  const std::string& name = kNames[data[0] % kNames.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  posix::AnsiConverter ansi(name);
  const std::string whole = ansi.Decode(bytes);
  PELMORA_FUZZ_CHECK(fuzz::IsUtf8(whole));

  std::vector<std::size_t> at;
  PELMORA_FUZZ_CHECK(ansi.Decode(bytes, at) == whole);
  PELMORA_FUZZ_CHECK(at.size() == whole.size() + 1 && at.back() == bytes.size());
  for (std::size_t i = 1; i < at.size(); ++i) PELMORA_FUZZ_CHECK(at[i - 1] <= at[i]);

  std::string parts;
  PELMORA_FUZZ_CHECK(ansi.Decode(bytes, [&parts](std::string_view part) {
    PELMORA_FUZZ_CHECK(fuzz::IsUtf8(part));
    parts += part;
    return true;
  }));
  PELMORA_FUZZ_CHECK(parts == whole);
  return 0;
}
