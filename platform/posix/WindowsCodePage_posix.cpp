// A double-byte code page's pairs are worked out once per process, through iconv, into a table of
// every lead byte with every second byte; from then on decoding is table lookups.
#include "platform/posix/WindowsCodePage_posix.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/Utf16.h"
#include "platform/posix/AsciiCase_posix.h"

namespace pelmora::posix {
namespace {

using text::AppendUtf8;

constexpr std::size_t kPages = std::size(kWindowsCodePages);
using PairTable =
    std::array<char32_t, std::size_t{128} * 256>;  // (lead - 0x80) * 256 + second byte

// Plain char may be signed; without the cast a byte such as 0x81 would turn negative and index
// before the tables.
unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

// The one character iconv makes of a pair, or 0 where it makes none or more than one.
char32_t IconvPair(iconv_t cd, unsigned char lead, unsigned char second) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(second)};
  char32_t out[2] = {};
  char* src = in;
  auto* dst = reinterpret_cast<char*>(out);
  std::size_t left = sizeof in;
  std::size_t room = sizeof out;
  // Returns the descriptor to its initial state, so that nothing a previous pair left behind
  // affects this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return 0;
  // There is room for two characters, so a pair that decodes to two fills out and is told apart
  // from one that leaves four bytes over.
  return room == sizeof out - sizeof(char32_t) ? out[0] : 0;
}

std::unique_ptr<PairTable> MakePairs(const WindowsCodePage& page) {
  auto pairs = std::make_unique<PairTable>();
  pairs->fill(page.standIn);
  const std::string name = "CP" + std::to_string(page.number);
  // Naming the byte order keeps iconv from writing a byte order mark, which would count as a
  // character.
  const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    if (page.high[lead - 0x80] != 0) continue;
    for (unsigned second = 1; second < 0x100; ++second) {
      const auto pair = static_cast<std::uint16_t>(lead << 8 | second);
      const auto run =
          std::find_if(page.privateRuns.begin(), page.privateRuns.end(),
                       [pair](const PairRun& r) { return r.first <= pair && pair <= r.last; });
      char32_t c = 0;
      if (run != page.privateRuns.end()) {
        // Private runs go before iconv and count up from unit: the third pair of a run gives unit
        // + 2. They work even when iconv_open failed.
        c = run->unit + (pair - run->first);
      } else if (cd != reinterpret_cast<iconv_t>(-1)) {
        c = IconvPair(cd, static_cast<unsigned char>(lead), static_cast<unsigned char>(second));
      }
      if (c != 0) (*pairs)[std::size_t{lead - 0x80} * 256 + second] = c;
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return pairs;
}

const PairTable& PairsOf(const WindowsCodePage& page) {
  static std::once_flag made[kPages];
  static std::unique_ptr<PairTable> tables[kPages];
  // The page must be an element of kWindowsCodePages itself, not a copy, as its address gives the
  // index.
  const auto i = static_cast<std::size_t>(&page - kWindowsCodePages);
  // Threads asking for the same page wait here until its table is complete; afterwards it is only
  // read.
  std::call_once(made[i], [&page, i] { tables[i] = MakePairs(page); });
  return *tables[i];
}

bool IsLead(const WindowsCodePage& page, unsigned char b) {
  return b >= 0x80 && page.high[b - 0x80] == 0;
}

}  // namespace

const WindowsCodePage* FindWindowsCodePage(std::string_view name) {
  if (!StartsWithNoCase(name, "CP")) return nullptr;
  const std::string_view digits = name.substr(2);
  for (const WindowsCodePage& page : kWindowsCodePages) {
    // The digits must match exactly: "CP932" finds page 932, "CP0932" does not.
    if (digits == std::to_string(page.number)) return &page;
  }
  return nullptr;
}

// Must split bytes just as Decode steps through them.
std::size_t PieceLength(const WindowsCodePage& page, std::string_view bytes) {
  return IsLead(page, Byte(bytes[0])) && bytes.size() >= 2 && bytes[1] != '\0' ? 2 : 1;
}

void Decode(const WindowsCodePage& page, std::string_view bytes, std::string& out) {
  // A page with lead bytes needs a nonzero standIn, since pairs stays null without one.
  const PairTable* pairs = page.standIn != 0 ? &PairsOf(page) : nullptr;
  out.reserve(out.size() + bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = Byte(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (!IsLead(page, b)) {
      AppendUtf8(page.high[b - 0x80], out);
      ++i;
    } else if (i + 1 < bytes.size() && bytes[i + 1] != '\0') {
      // For 0x81 0x40 the index is 1 * 256 + 64 = 320.
      AppendUtf8((*pairs)[std::size_t{b - 0x80u} * 256 + Byte(bytes[i + 1])], out);
      i += 2;
    } else {
      // A lead byte at the end or before a NUL takes one byte only, so the NUL is still decoded by
      // itself.
      AppendUtf8(page.standIn, out);
      ++i;
    }
  }
}

}  // namespace pelmora::posix
