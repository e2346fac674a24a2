// Folder.lst: decoding of arbitrary bytes (byte-order marks, three ANSI code pages) and the split
// into lines, directly and through the file read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Text.h"
#include "scan/FolderList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmora;
  fuzz::UseCodePage(size % 3);
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::string text = text::Decode(bytes);
  PELMORA_FUZZ_CHECK(fuzz::IsUtf8(text));

  const FolderLines lines = SplitLines(text);
  std::size_t total = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PELMORA_FUZZ_CHECK(lines[i].find_first_of(std::string_view("\r\n\0", 3)) ==
                       std::string_view::npos);
    total += lines[i].size();
  }
  PELMORA_FUZZ_CHECK(total <= text.size());
  // Lines with their breaks put back give the text up to its first NUL, less a final break.
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined.append(i > 0 ? "\n" : "").append(lines[i]);
  const std::string cut = text.substr(0, text.find('\0'));
  std::string expected;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (cut[i] == '\r' && i + 1 < cut.size() && cut[i + 1] == '\n') continue;  // CR LF: one break
    expected += cut[i] == '\r' ? '\n' : cut[i];
  }
  if (!expected.empty() && expected.back() == '\n' && !lines.empty()) expected.pop_back();
  if (lines.empty()) PELMORA_FUZZ_CHECK(expected.empty());
  PELMORA_FUZZ_CHECK(joined == expected);

  const std::string path = fuzz::Scratch() + "/Folder.lst";
  fuzz::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  PELMORA_FUZZ_CHECK(ReadFolderList(path) == lines);
  return 0;
}
