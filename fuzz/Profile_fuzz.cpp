// The INI layer. Read: arbitrary bytes, arbitrary section and key; the reader, which decodes and
// parses a part at a time, answers as the whole text decoded first and then parsed does, in parts
// of any size. Write: a value written into arbitrary bytes reads back as written, and every other
// entry reads back as it did before, in each of three ANSI code pages.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/Profile_posix.h"

namespace {

using namespace pelmora;

// Characters every one of the code pages can carry: a written value made of them must come back
// unchanged (others would come back as "?" in an ANSI file).
const std::vector<std::string> kAlphabets[] = {
    {"a", "Z", "0", "-", "_", " ", ".", "\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE3\x82\xA2"},  // 932
    {"a", "Z", "0", "-", "_", " ", ".", "\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC"},          // 1252
    {"a", "Z", "0", "-", "_", " ", ".", "\xE6\x97\xA5", "\xC3\xA9", "\xF0\x9F\x93\xAE"},  // UTF-8
};

// A name or value from the alphabet, without blanks at either end (the layer drops them).
std::string Word(FuzzedDataProvider& in, const std::vector<std::string>& alphabet,
                 std::size_t max) {
  std::string word;
  const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, max);
  for (std::size_t i = 0; i < n; ++i) {
    word += alphabet[in.ConsumeIntegralInRange<std::size_t>(0, alphabet.size() - 1)];
  }
  while (!word.empty() && word.back() == ' ') word.pop_back();
  while (!word.empty() && word.front() == ' ') word.erase(0, 1);
  return word.empty() ? "k" : word;
}

bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The blanks the layer drops around names and values: ^Z (the DOS end of file) among them.
std::string Trim(std::string s) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
  };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && blank(s[b])) ++b;
  return s.substr(b);
}

// The section and key names that the file's text shows (a few of each), as the layer would see
// them after decoding.
void Names(const std::string& bytes, std::vector<std::string>& sections,
           std::vector<std::string>& keys) {
  const std::string text = text::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  std::size_t pos = 0;
  while (pos < text.size() && (sections.size() < 6 || keys.size() < 6)) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    const std::size_t close = line.rfind(']');
    if (line.starts_with('[') && close != std::string::npos && close > 0) {
      if (sections.size() < 6) sections.push_back(Trim(line.substr(1, close - 1)));
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
      if (keys.size() < 6) keys.push_back(Trim(line.substr(0, eq)));
    }
  }
}

const char kDefault[] = "\x01(none)";

// Whether a name taken from the file can be written back as it reads: not a stand-in for bytes
// that did not decode, and (in an ANSI file) made of characters the code page has.
bool Writable(const std::string& name, const std::string& bytes) {
  // A name reaches the profile functions as a NUL-terminated string: one with a NUL in it is
  // another name there.
  if (name.empty() || name.find('\0') != std::string::npos || !fuzz::IsUtf8(name) ||
      name.find("\xEF\xBF\xBD") != std::string::npos) {
    return false;
  }
  const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                      bytes.starts_with("\xFE\xFF");
  if (marked) return true;
  posix::AnsiConverter ansi;
  return ansi.Decode(ansi.Encode(name)) == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t cp = in.ConsumeIntegralInRange<std::size_t>(0, 2);
  fuzz::UseCodePage(cp);
  const auto& alphabet = kAlphabets[cp];
  const bool newFile = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  const int sectionChoice = in.ConsumeIntegralInRange<int>(0, 7);
  const int keyChoice = in.ConsumeIntegralInRange<int>(0, 7);
  const std::size_t part = in.ConsumeIntegralInRange<std::size_t>(1, 8);
  // Now and then a few bytes of the file repeated a few thousand times, so that names, blanks
  // and values run past what the reader keeps of a line.
  const bool stretched = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  const std::size_t stretchAt = in.ConsumeIntegral<std::uint16_t>();
  const std::size_t stretchLength = in.ConsumeIntegralInRange<std::size_t>(1, 4);
  const std::size_t stretchTimes = in.ConsumeIntegralInRange<std::size_t>(500, 2500);
  const std::string rawSection = in.ConsumeRandomLengthString(32);
  const std::string rawKey = in.ConsumeRandomLengthString(32);
  std::string newSection = Word(in, alphabet, 12);
  std::string newKey = Word(in, alphabet, 12);
  if (newKey.starts_with('[')) newKey.insert(0, "k");
  const std::string value = Word(in, alphabet, 40);
  std::string bytes = in.ConsumeRemainingBytesAsString();
  if (stretched && !bytes.empty()) {
    const std::size_t at = stretchAt % bytes.size();
    std::string piece;
    for (std::size_t i = 0; i < stretchTimes; ++i) piece += bytes.substr(at, stretchLength);
    bytes.insert(at, piece);
  }

  const std::string path = fuzz::Scratch() + "/settings.ini";
  unlink(path.c_str());
  if (!newFile) fuzz::WriteFile(path, bytes);

  // Any section and key may be asked for; what comes back is well-formed text, and the same in
  // parts of any size as from the whole text.
  const auto readsAlike = [&bytes, part, newFile](const std::string& s, const std::string& k,
                                                  const std::string& answer) {
    if (newFile) return true;
    const std::string whole = profile::ReadFromWholeText(bytes, s, k, kDefault);
    const std::string parts = profile::ReadFromBytes(bytes, s, k, kDefault, part);
    if (answer == whole && parts == whole) return true;
    std::fprintf(stderr, "[%s] %s: read %s, in parts of %zu %s, whole %s\n", s.c_str(), k.c_str(),
                 answer.c_str(), part, parts.c_str(), whole.c_str());
    return false;
  };
  const std::string read = profile::ReadString(path, rawSection, rawKey, kDefault);
  PELMORA_FUZZ_CHECK(fuzz::IsUtf8(read));
  PELMORA_FUZZ_CHECK(readsAlike(rawSection, rawKey, read));

  std::vector<std::string> sections, keys;
  if (!newFile) Names(bytes, sections, keys);
  // Write into a section and under a key the file already has, now and then.
  const std::string section =
      sectionChoice < static_cast<int>(sections.size()) && Writable(sections[sectionChoice], bytes)
          ? sections[sectionChoice]
          : newSection;
  const std::string key = keyChoice < static_cast<int>(keys.size()) &&
                                  Writable(keys[keyChoice], bytes) &&
                                  keys[keyChoice].find_first_of("[=") == std::string::npos
                              ? keys[keyChoice]
                              : newKey;

  std::vector<std::string> before;
  for (const auto& s : sections) {
    for (const auto& k : keys) {
      before.push_back(profile::ReadString(path, s, k, kDefault));
      PELMORA_FUZZ_CHECK(readsAlike(s, k, before.back()));
    }
  }
  PELMORA_FUZZ_CHECK(profile::WriteString(path, section, key, value));
  const std::string back = profile::ReadString(path, section, key, kDefault);
  if (back != value) {
    std::fprintf(stderr, "code page %s, %s file; [%s] %s=%s read back as %s\n",
                 fuzz::kCodePages[cp], newFile ? "new" : "existing", section.c_str(), key.c_str(),
                 value.c_str(), back.c_str());
  }
  PELMORA_FUZZ_CHECK(back == value);
  std::size_t i = 0;
  for (const auto& s : sections) {
    for (const auto& k : keys) {
      const std::string after = profile::ReadString(path, s, k, kDefault);
      if (!(AsciiEqualNoCase(s, section) && AsciiEqualNoCase(k, key))) {
        PELMORA_FUZZ_CHECK(after == before[i]);
      }
      ++i;
    }
  }
  return 0;
}
