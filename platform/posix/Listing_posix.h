// Test seams of the POSIX listing.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pelmora::folders::listing {

// Opens a subfolder without leaving the mount its folder lies on (openat2 with RESOLVE_NO_XDEV).
// Tests replace it to see the walk on a system without openat2; set it before a walk starts.
extern int (*g_openSameMount)(int dirfd, const char* name, int flags);

// Reads the next entries of an open folder: getdents64. Tests replace it to play a listing that
// fails part-way; set it before a walk starts.
extern ssize_t (*g_readEntries)(int fd, void* buffer, std::size_t bytes);

}  // namespace pelmora::folders::listing
