// The text of the default error box.
#pragma once

#include <string>

#include "platform/Errors.h"  // ExceptionText, which the box shows for an exception

namespace pelmora {

// The message, with "." added when its last character comes after "." in character code order.
std::string ErrorBoxText(const std::string& message);

}  // namespace pelmora
