#include "scan/FolderList.h"

#include <cstdint>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace pelmora {

std::vector<std::string> SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    if (end < text.size()) {
      const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
      end += crlf ? 2 : 1;
    }
    start = end;
  }
  return lines;
}

std::vector<std::string> ReadFolderList(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!files::ReadWholeFile(path, bytes, error)) {
    std::string full, ignored;
    if (!folders::AbsolutePath(path, full, ignored)) full = path;
    throw Error("ファイル " + full + " は開けません。 " + error + " ");
  }
  return SplitLines(text::Decode(bytes));
}

}  // namespace pelmora
