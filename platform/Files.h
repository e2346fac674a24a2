// Whole-file reads and, on POSIX, the mapping of Windows paths onto host paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// windows.h makes ReplaceFile a macro for a function of its own; ours keeps its name wherever
// windows.h comes first.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace pelmora::files {

// Reads a whole file, opened for reading while letting others only read (a file held open for
// writing elsewhere fails; POSIX cannot tell). path is as the program forms it (POSIX: mapped by
// HostPath). POSIX reads only a regular file of at most kMaxWholeFile bytes: it refuses a folder
// (EISDIR), anything else that is not a regular file (EINVAL: a FIFO is never waited on, a device
// never read) and a longer file (EFBIG). On failure returns false and sets error to the system's
// text for it.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
inline constexpr std::uint64_t kMaxWholeFile = 256u << 20;

// Replaces the whole content of the file at path (as the program forms it; a symbolic link is
// followed to the file it names) by bytes, creating the file when there is none. A reader sees the
// old content or the new one: the bytes go to a new file beside it, which is synced and renamed
// over the old one (POSIX keeps the old one's mode and owner). Only where the folder takes no new
// file is an existing file written in place (POSIX), and then its old bytes are touched only once
// the new ones are known to fit. A file without any write permission bit counts as read-only, even
// for root (Win32: the read-only attribute). False on failure; the file is then left as it was.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The system's text for why the last failed call of this thread to ReplaceFile or CreateFolders
// failed (errno, Win32: GetLastError).
std::string LastFailureText();

// Whether anything exists at path (as the program forms it; links followed).
bool Exists(const std::string& path);

// Creates the folder at path and every missing folder above it; POSIX makes each new one private
// to the user (0700). True when the folder exists afterwards.
bool CreateFolders(const std::string& path);

// The host path for a path as the program forms it. Win32: the path unchanged. POSIX: a leading
// drive letter goes through the prefix's dosdevices/<letter>: link, "\" becomes "/", and a
// component that does not match exactly is looked up without regard to case. A path that begins
// with "/" is already a host path.
std::string HostPath(const std::string& path);

// The host path a file browser shows for path: HostPath with the link of the path's drive (the
// prefix's dosdevices/<letter>: or unc) replaced by the folder it leads to, "/home/u/Mail/x", not
// ".../dosdevices/m:/x". Other links on the path stay, and so does a drive link that leads
// nowhere. Win32: the path unchanged, as there is no prefix.
std::string ResolvedHostPath(const std::string& path);

}  // namespace pelmora::files
