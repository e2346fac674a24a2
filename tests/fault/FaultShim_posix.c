/* A fault-injection shim for tests, loaded with LD_PRELOAD: the Nth call of one system call
 * fails with a chosen error. Tests only; never linked into the program.
 *
 * PELMORA_FAULT_CALL   the call: open, openat, read, write, fsync, rename, getdents, stat, statx,
 *                      opendir, pthread_create ("open" covers open and open64; "stat" covers
 *                      stat, lstat, fstat, fstatat and their 64 forms; "getdents" covers
 *                      getdents64 and readdir)
 * PELMORA_FAULT_N      which call fails, counting from 1; 0 or unset: none (only counted)
 * PELMORA_FAULT_ERRNO  the error, as a number (default EIO)
 * PELMORA_FAULT_SHORT  "1": a write call N writes half of its bytes and later ones fail, as a
 *                      disk that fills up in the middle of a write does
 * PELMORA_FAULT_PATH   only calls on a path (or a descriptor of a path) containing this count
 * PELMORA_FAULT_COUNT  a file that receives, at exit, how many calls were counted
 * PELMORA_FAULT_SWAP   "FROM:TO": instead of failing call N, rename FROM over TO first and let
 *                      the call go on (a file replaced under the program) */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static const char* g_call;
static long g_n;
static int g_errno = EIO;
static int g_short;
static const char* g_path;
static const char* g_countFile;
static char g_swapFrom[PATH_MAX];
static char g_swapTo[PATH_MAX];
static atomic_long g_count;
static atomic_int g_ready;

static void Configure(void) {
  if (atomic_load(&g_ready)) return;
  g_call = getenv("PELMORA_FAULT_CALL");
  const char* n = getenv("PELMORA_FAULT_N");
  g_n = n ? atol(n) : 0;
  const char* e = getenv("PELMORA_FAULT_ERRNO");
  if (e && atoi(e) > 0) g_errno = atoi(e);
  const char* s = getenv("PELMORA_FAULT_SHORT");
  g_short = s && s[0] == '1';
  g_path = getenv("PELMORA_FAULT_PATH");
  g_countFile = getenv("PELMORA_FAULT_COUNT");
  const char* swap = getenv("PELMORA_FAULT_SWAP");
  if (swap && strchr(swap, ':') && strlen(swap) < PATH_MAX) {
    const size_t cut = (size_t)(strchr(swap, ':') - swap);
    memcpy(g_swapFrom, swap, cut);
    g_swapFrom[cut] = '\0';
    strcpy(g_swapTo, swap + cut + 1);
  }
  atomic_store(&g_ready, 1);
}

__attribute__((destructor)) static void WriteCount(void) {
  if (!g_countFile) return;
  char text[32];
  const int len = snprintf(text, sizeof text, "%ld\n", atomic_load(&g_count));
  const int fd =
      (int)syscall(SYS_openat, AT_FDCWD, g_countFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (syscall(SYS_write, fd, text, (size_t)len) < 0) {
  }
  syscall(SYS_close, fd);
}

static int PathMatches(const char* path) {
  return !g_path || (path && strstr(path, g_path));
}

static int FdMatches(int fd) {
  if (!g_path) return 1;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return strstr(target, g_path) != NULL;
}

static int AtMatches(int dirfd, const char* name) {
  if (!g_path || (name && name[0] == '/')) return PathMatches(name);
  return FdMatches(dirfd) || PathMatches(name);
}

enum Verdict { kGoOn, kFail, kShort };

/* Counts a call of `call` that concerns the program's files as `matches` says; whether it is
 * the one to fail. */
static enum Verdict Check(const char* call, int matches) {
  Configure();
  if (!g_call || strcmp(g_call, call) != 0 || !matches) return kGoOn;
  const long n = atomic_fetch_add(&g_count, 1) + 1;
  if (g_n <= 0 || n < g_n) return kGoOn;
  if (g_swapFrom[0]) {
    if (n == g_n) rename(g_swapFrom, g_swapTo);
    return kGoOn;
  }
  if (g_short) return n == g_n ? kShort : kFail;
  if (n != g_n) return kGoOn;
  return kFail;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))
#define FAIL_WITH(value) \
  do {                   \
    errno = g_errno;     \
    return value;        \
  } while (0)

static mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Check("open", PathMatches(path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Check("open", PathMatches(path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(open64)(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Check("openat", AtMatches(dirfd, path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(openat)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Check("openat", AtMatches(dirfd, path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(openat64)(dirfd, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (Check("read", FdMatches(fd)) != kGoOn) FAIL_WITH(-1);
  return NEXT(read)(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  /* Standard output and error are the test's window on the program: never failed. */
  const enum Verdict v = fd > 2 ? Check("write", FdMatches(fd)) : kGoOn;
  if (v == kFail) FAIL_WITH(-1);
  if (v == kShort && count > 1) count /= 2;
  return NEXT(write)(fd, buffer, count);
}

int fsync(int fd) {
  if (Check("fsync", FdMatches(fd)) != kGoOn) FAIL_WITH(-1);
  return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
  if (Check("fsync", FdMatches(fd)) != kGoOn) FAIL_WITH(-1);
  return NEXT(fdatasync)(fd);
}

int rename(const char* from, const char* to) {
  /* The shim's own swap goes straight through. */
  if (g_swapFrom[0] && strcmp(from, g_swapFrom) == 0) return NEXT(rename)(from, to);
  if (Check("rename", PathMatches(from) || PathMatches(to)) != kGoOn) FAIL_WITH(-1);
  return NEXT(rename)(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  if (Check("rename", AtMatches(fromfd, from) || AtMatches(tofd, to)) != kGoOn) FAIL_WITH(-1);
  return NEXT(renameat)(fromfd, from, tofd, to);
}

ssize_t getdents64(int fd, void* buffer, size_t count) {
  if (Check("getdents", FdMatches(fd)) != kGoOn) FAIL_WITH(-1);
  return NEXT(getdents64)(fd, buffer, count);
}

struct dirent* readdir(DIR* dir) {
  if (Check("getdents", FdMatches(dirfd(dir))) != kGoOn) FAIL_WITH(NULL);
  return NEXT(readdir)(dir);
}

struct dirent64* readdir64(DIR* dir) {
  if (Check("getdents", FdMatches(dirfd(dir))) != kGoOn) FAIL_WITH(NULL);
  return NEXT(readdir64)(dir);
}

DIR* opendir(const char* path) {
  if (Check("opendir", PathMatches(path)) != kGoOn) FAIL_WITH(NULL);
  return NEXT(opendir)(path);
}

int stat(const char* path, struct stat* st) {
  if (Check("stat", PathMatches(path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(stat)(path, st);
}

int lstat(const char* path, struct stat* st) {
  if (Check("stat", PathMatches(path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(lstat)(path, st);
}

int fstat(int fd, struct stat* st) {
  if (Check("stat", FdMatches(fd)) != kGoOn) FAIL_WITH(-1);
  return NEXT(fstat)(fd, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  if (Check("stat", AtMatches(dirfd, path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(fstatat)(dirfd, path, st, flags);
}

int stat64(const char* path, struct stat64* st) {
  if (Check("stat", PathMatches(path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(stat64)(path, st);
}

int lstat64(const char* path, struct stat64* st) {
  if (Check("stat", PathMatches(path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(lstat64)(path, st);
}

int fstat64(int fd, struct stat64* st) {
  if (Check("stat", FdMatches(fd)) != kGoOn) FAIL_WITH(-1);
  return NEXT(fstat64)(fd, st);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  if (Check("stat", AtMatches(dirfd, path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(fstatat64)(dirfd, path, st, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st) {
  if (Check("statx", AtMatches(dirfd, path)) != kGoOn) FAIL_WITH(-1);
  return NEXT(statx)(dirfd, path, flags, mask, st);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  /* pthread_create reports its error as the result, not through errno. */
  if (Check("pthread_create", 1) != kGoOn) return g_errno == EIO ? EAGAIN : g_errno;
  return NEXT(pthread_create)(thread, attr, start, arg);
}
