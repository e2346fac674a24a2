// Test seam of the POSIX listing.
#pragma once

namespace pelmora::folders::listing {

// Opens a subfolder without leaving the mount its folder lies on (openat2 with RESOLVE_NO_XDEV).
// Tests replace it to see the walk on a system without openat2; set it before a walk starts.
extern int (*g_openSameMount)(int dirfd, const char* name, int flags);

}  // namespace pelmora::folders::listing
