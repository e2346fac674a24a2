// The text of the default error box.
#pragma once

#include <string>

namespace pelmora {

// The message, with "." added when its last character comes after "." in character code order.
std::string ErrorBoxText(const std::string& message);

}  // namespace pelmora
