/*
 * Turns the bytes of a list file into lines held as one string plus a vector of end offsets.
 * ReadFolderList loads and decodes the file and hands the text to SplitLines, which adds each line
 * through push_back. That call extends both members together, so line i always begins where line i
 * - 1 ended.
 */
#include "scan/FolderList.h"

#include <cstdint>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace pelmora {

void FolderLines::push_back(std::string_view line) {
  text_.append(line);
  ends_.push_back(text_.size());
}

void FolderLines::shrink_to_fit() {
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
}

FolderLines SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  FolderLines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    if (end < text.size()) {
      const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
      // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b".
      end += crlf ? 2 : 1;
    }
    start = end;
  }
  lines.shrink_to_fit();
  return lines;
}

FolderLines ReadFolderList(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!files::ReadWholeFile(path, bytes, error)) {
    std::string full, ignored;
    // The lookup's own error is dropped: the message must carry the read's.
    if (!folders::AbsolutePath(path, full, ignored)) full = path;
    throw Error("ファイル " + full + " は開けません。 " + error + " ");
  }
  return SplitLines(text::Decode(bytes));
}

}  // namespace pelmora
