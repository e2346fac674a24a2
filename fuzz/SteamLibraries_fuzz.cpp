// Steam's libraryfolders.vdf reader. Any bytes: no crash, no more than 256 libraries, none longer
// than the file. Libraries written as Steam writes them (quoted, escaped) read back as written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/PrefixSearch_posix.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // A backslash or quote gets its escape here and is then appended itself by the last branch:
    // a"b becomes "a\"b". Newline and tab are replaced whole.
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> read = pelmora::posix::SteamLibraryPaths(raw);
  if (read.size() > 256) std::abort();
  for (const std::string& path : read) {
    if (path.size() > size) std::abort();
  }

  // Reads the same bytes again from the start, so one input drives both checks.
  FuzzedDataProvider in(data, size);
  std::vector<std::string> written;
  // A key with a plain value ahead of the numbered blocks, which must not be read as a library.
  std::string vdf = "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-1\"\n";
  const int libraries = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < libraries; ++i) {
    written.push_back(in.ConsumeRandomLengthString(64));
    // The nested "apps" block has a numeric key too, but must add no path.
    vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t" + Quoted(written.back()) +
           "\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n";
  }
  vdf += "}\n";
  // Compares count, order and content, so empty and repeated paths must come back as well.
  if (pelmora::posix::SteamLibraryPaths(vdf) != written) std::abort();
  return 0;
}
