// The text of the default error box.
#pragma once

#include <exception>
#include <string>

namespace pelmora {

// The message, with "." added when its last character comes after "." in character code order.
std::string ErrorBoxText(const std::string& message);

// What an exception tells the user: its own text, or the system's text when memory ran out (the
// library's name for that is no text for a user).
std::string ExceptionText(const std::exception& error);

}  // namespace pelmora
