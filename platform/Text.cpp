// Decoding of the files the program reads: the byte-order mark decides, else the ANSI code page.
#include "platform/Text.h"

namespace pelmora::text {

std::string Decode(const std::vector<std::uint8_t>& bytes) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const ByteOrderMark mark = FindByteOrderMark(all);
  const std::string_view rest = all.substr(mark.size);
  switch (mark.encoding) {
    case Encoding::kUtf8:
      return ValidUtf8(rest);
    case Encoding::kUtf16Le:
      return FromUtf16(Utf16FromBytes(rest, false));
    case Encoding::kUtf16Be:
      return FromUtf16(Utf16FromBytes(rest, true));
    case Encoding::kAnsi:
      break;
  }
  return DecodeAnsi(rest);
}

}  // namespace pelmora::text
