#include "ui/ErrorBox.h"

#include <new>

#include "platform/Threads.h"

namespace pelmora {

std::string ErrorBoxText(const std::string& message) {
  // Any byte of a multi-byte UTF-8 character is above '.', as is the character it encodes.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string ExceptionText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return threads::OutOfMemoryText();
  return error.what();
}

}  // namespace pelmora
