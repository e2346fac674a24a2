// Runs a program of the build as a child process under a watchdog and reports how it ended, what
// it printed and its peak memory. Also the file-tree helpers that deep fixtures need: paths of
// such trees pass the system's path limit, so they are made and removed through descriptors.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace pelmora::test {

// A program built beside this test program's folder, e.g. "cli/pelmora-census".
inline fs::path BuiltProgram(const std::string& relative) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  return fs::path(self).parent_path().parent_path() / relative;
}

struct ChildResult {
  bool exited = false;  // ended by itself (not by the watchdog or a signal)
  int status = -1;      // its exit status when it exited
  int signal = 0;       // the signal that ended it otherwise (SIGALRM: the watchdog)
  std::string out, err;
  long maxRssKb = 0;  // peak resident memory, sampled every few milliseconds
};

struct ChildOptions {
  std::vector<std::string> env;  // NAME=value, added to this process's environment
  unsigned watchdogSeconds = 120;
  bool asNobody = false;  // as root: drop to nobody before the program starts
};

// Runs program with args; its output goes through files in tmp. The watchdog is an alarm set
// before exec (it survives exec and ends the child), never an assertion of speed.
inline ChildResult RunChild(const fs::path& program, const std::vector<std::string>& args,
                            const TempDir& tmp, const ChildOptions& options = {}) {
  const std::string outPath = tmp / "child.out";
  const std::string errPath = tmp / "child.err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // The peak memory is the program's own: the sanitizer's quarantine of freed blocks (up to
    // 256 MB) would otherwise be counted too. options.env may set other sanitizer options.
    putenv(const_cast<char*>("ASAN_OPTIONS=quarantine_size_mb=0"));
    for (const std::string& e : options.env) putenv(const_cast<char*>(e.c_str()));
    if (options.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(125);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    alarm(options.watchdogSeconds);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ChildResult result;
  int status = 0;
  // The child's own peak: VmHWM of its address space, read until it ends (rusage's maxrss would
  // count this process's memory too, which the child held between fork and exec).
  // Only once the program runs: before exec the child is a copy of this process.
  const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  const std::string exeLink = "/proc/" + std::to_string(pid) + "/exe";
  const auto ran = [&] {
    std::error_code ec;
    return fs::read_symlink(exeLink, ec) == program;
  };
  while (pid > 0) {
    if (const auto text = ran() ? ReadBytes(statusFile) : std::nullopt) {
      if (const std::size_t at = text->find("VmHWM:"); at != std::string::npos) {
        result.maxRssKb = std::max(result.maxRssKb, std::atol(text->c_str() + at + 6));
      }
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return result;
    usleep(5000);
  }
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = ReadBytes(outPath).value_or("");
  result.err = ReadBytes(errPath).value_or("");
  return result;
}

// Makes `depth` nested folders named `name` below `top`, and a file of `bytes` bytes in the
// deepest one.
inline bool MakeDeepTree(const fs::path& top, const std::string& name, int depth,
                         std::size_t bytes) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    const int next = mkdirat(fd, name.c_str(), 0755) == 0
                         ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY)
                         : -1;
    close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  const int file = openat(fd, "bottom.eml", O_WRONLY | O_CREAT, 0644);
  const bool ok = file >= 0 && ftruncate(file, static_cast<off_t>(bytes)) == 0;
  if (file >= 0) close(file);
  close(fd);
  return ok;
}

// Removes everything below the folder open as fd (any depth), then closes fd.
inline void RemoveBelow(int fd) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  for (const std::string& n : names) {
    struct stat st {};
    if (fstatat(dirfd(dir), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      fchmodat(dirfd(dir), n.c_str(), 0700, 0);
      const int sub = openat(dirfd(dir), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (sub >= 0) RemoveBelow(sub);
      unlinkat(dirfd(dir), n.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dirfd(dir), n.c_str(), 0);
    }
  }
  closedir(dir);
}

// Empties a folder of any depth, so that TempDir (which works by path) can remove it.
inline void RemoveTree(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) RemoveBelow(fd);
}

}  // namespace pelmora::test
