// The system's text for an error number, safe on any thread (strerror is not).
#pragma once

#include <cstring>
#include <string>

namespace pelmora::posix {

namespace detail {
// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] inline const char* PickText(int, const char* buffer) {
  return buffer;
}
[[maybe_unused]] inline const char* PickText(const char* text, const char*) {
  return text;
}
}  // namespace detail

inline std::string ErrorText(int error) {
  char buffer[256] = {};
  return detail::PickText(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace pelmora::posix
