#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/Process.h"
#include "platform/posix/HomeFolder_posix.h"

namespace pelmora::process {

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string UserConfigFolder() {
  // A relative value is invalid and ignored, as the base-directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return config;
  }
  return posix::HomeFolder() + "/.config";
}

std::string UserStateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return state;
  return posix::HomeFolder() + "/.local/state";
}

}  // namespace pelmora::process
