// Runs a check as an unprivileged user, for behaviour that root never meets (folders it may not
// write or list). As root the check runs in a forked child that drops to nobody; otherwise here.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace pelmora::test {

inline bool AsNobody(const std::function<bool()>& check) {
  if (geteuid() != 0) return check();
  const pid_t child = fork();
  if (child == 0) {
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace pelmora::test
