// How the Linux build maps a Windows path onto the host's files, in the parts that the file layer
// and the walk share. files::HostPath (platform/Files.h) is the whole mapping.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace pelmora::files {

// A path as the program forms it, split on its text alone (no file-system access): the host
// folder it starts from and the names below it, after the rules Windows applies to a path's text
// ("/" and "\" both separate; repeated separators, "." and ".." steps fold, never above the root;
// a name before a separator loses one trailing dot; the last name of a path without a trailing
// separator loses every trailing dot and blank).
//   "C:\x", "C:x": root "<prefix>/dosdevices/c:" ("C:x" is taken from C:'s root).
//   "\\server\share\x", "\\?\UNC\...": root "<prefix>/dosdevices/unc", the share's two names first.
//   "\\?\C:\x": as "C:\x" but its names are taken literally, as Windows takes them.
//   "/host/folder/x\y": a host path; the part up to the last "/" before the first "\" is the root,
//     byte for byte (a data folder given on the command line, joined with Folder.lst's lines).
//   "\x": the host's root "/"; anything else is relative to the working folder (root "").
struct SplitPath {
  std::string root;
  std::vector<std::string> names;
  bool trailingSeparator = false;
};
SplitPath SplitWindowsPath(std::string_view path);

// The host folder that a listing of path's entries opens: Windows lists "path\*.*", so the last
// name is a name before a separator and keeps its trailing blanks ("a.mb " is found by a check of
// the folder but cannot be listed).
std::string HostFolderPath(const std::string& path);

// The path as its text maps, without looking at the file system: what HostPath gives whenever the
// entry exists under exactly these names, and what it gives for every failure but a missing name.
std::string ExactHostPath(const std::string& path);

// stat (follow) or lstat of path's host path, which is left in host: the exact mapping is tried
// first, so that a path that exists as written costs one lookup, and HostPath's lookup without
// regard to case is made only when a name is missing. 0, or the errno of the last call.
int StatHostPath(const std::string& path, bool follow, std::string& host, struct stat& facts);

// open() of HostFolderPath(path), tried in the same order: a descriptor, or -1 with errno set.
int OpenHostFolder(const std::string& path, int flags);

}  // namespace pelmora::files
