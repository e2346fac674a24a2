// Errors that reach the user. The message is the system's own text, shown as it stands.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace pelmora {

// Any failure the program reports: the default error box shows what().
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A settings write that failed: "<path> に書き込めません".
class EIniFileException : public Error {
 public:
  using Error::Error;
};

// What an exception tells the user: its own text, or the system's text when memory ran out (the
// library's name for that is no text for a user).
std::string ExceptionText(const std::exception& error);

}  // namespace pelmora
