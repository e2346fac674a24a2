// The command line of a GUI-subsystem program (Pelmora.exe), which has no console of its own.
#pragma once

#include <string>
#include <vector>

namespace pelmora::win32 {

// The process's arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments();
// argv's arguments after the program's name (a wmain's), as UTF-8.
std::vector<std::string> ArgumentsOf(int argc, const wchar_t* const* argv);

// Delivers a text that a console program would print: `out` on standard output, else `err` on
// standard error. Where the starter handed over that handle (a pipe, a file), the text goes
// there as UTF-8; else into the console of the starting process when it has one; else into a
// message box under `caption` (information when `status` is 0, else error). Returns `status`.
int Deliver(int status, const std::string& out, const std::string& err, const std::string& caption);

}  // namespace pelmora::win32
