#include "ui/ErrorBox.h"

namespace pelmora {

std::string ErrorBoxText(const std::string& message) {
  // Any byte of a multi-byte UTF-8 character is above '.', as is the character it encodes.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace pelmora
