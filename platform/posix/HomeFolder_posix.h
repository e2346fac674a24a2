// The user's home folder on Linux, for the Wine prefix and the settings folder.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelmora::posix {

// The home folder that the password database gives for this process's user, looked up once:
// size workers reach it while other code may look users up, so the reentrant call fills a buffer
// of our own, and the static makes the one lookup thread-safe.
inline const std::string& PasswordHome() {
  static const std::string home = [] {
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
    }
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
  }();
  return home;
}

// $HOME when set and not empty, else the password database's home. HOME is read at every call,
// so a changed environment takes effect at once.
inline std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return PasswordHome();
}

}  // namespace pelmora::posix
