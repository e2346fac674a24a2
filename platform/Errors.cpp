/*
 * Chooses an exception's user text by its runtime type; subclasses of std::bad_alloc count as out
 * of memory.
 */
#include "platform/Errors.h"

#include <new>

#include "platform/Threads.h"

namespace pelmora {

std::string ExceptionText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return threads::OutOfMemoryText();
  return error.what();
}

}  // namespace pelmora
