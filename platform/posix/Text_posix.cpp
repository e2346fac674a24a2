// ANSI text on Linux: the code page that a program under the same Wine prefix would use.
#include "platform/Text.h"
#include "platform/posix/Ansi_posix.h"

namespace pelmora::text {

std::string DecodeAnsi(std::string_view bytes) {
  return posix::AnsiConverter().Decode(bytes);
}

}  // namespace pelmora::text
