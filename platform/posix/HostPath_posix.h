// How the Linux build maps a Windows path onto the host's files, in the parts that the file layer
// and the walk share. files::HostPath (platform/Files.h) is the whole mapping.
#pragma once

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

}  // namespace pelmora::files
