// What every harness shares: a private scratch folder, file writes, Wine prefixes that name an
// ANSI code page, and the checks that hold for any text the program decodes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Prefix.h"

namespace pelmora::fuzz {

// A folder of this process's own, made on first use inside PELMORA_FUZZ_SCRATCH (a folder that
// the running script removes afterwards), else in memory where the system has such a folder: saves
// fsync their files, and a disk's fsync would take most of each input's time.
inline const std::string& Scratch() {
  static const std::string dir = [] {
    const char* given = std::getenv("PELMORA_FUZZ_SCRATCH");
    std::string pattern = given                           ? std::string(given) + "/files-XXXXXX"
                          : access("/dev/shm", W_OK) == 0 ? "/dev/shm/pelmora-fuzz-XXXXXX"
                                                          : "/tmp/pelmora-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// The ANSI code pages the harnesses switch between; a prefix of its own for each, so that a
// change of code page is a change of the prefix in use.
inline constexpr const char* kCodePages[] = {"932", "1252", "65001"};

inline void UseCodePage(std::size_t which) {
  static std::optional<prefix::Prefix> made[3];
  if (!made[which]) {
    const std::string dir = Scratch() + "/prefix-" + kCodePages[which];
    mkdir(dir.c_str(), 0700);
    WriteFile(dir + "/system.reg",
              std::string("WINE REGISTRY Version 2\n\n"
                          "[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] 1\n"
                          "\"ACP\"=\"") +
                  kCodePages[which] + "\"\n");
    made[which] = prefix::At(dir);
  }
  prefix::Use(*made[which]);
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
inline bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// A broken invariant: libFuzzer records the input and stops, as for a crash.
#define PELMORA_FUZZ_CHECK(condition)                                                    \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

}  // namespace pelmora::fuzz
