// Facts about the running process.
#pragma once

#include <string>

namespace pelmora::process {

// The executable's full path as the system reports it, however long.
std::string ExecutablePath();

// The folder for the user's own settings files: POSIX $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config. Win32: "", as a Windows program keeps its settings beside itself.
std::string UserConfigFolder();

// The folder for what the program keeps about its own runs (the census history): POSIX
// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state. Win32: %LOCALAPPDATA%, ""
// when it is not set.
std::string UserStateFolder();

}  // namespace pelmora::process
