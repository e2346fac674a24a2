// The terminal that standard error shows on: whether there is one that a person watches (not a
// pipe or a file), and how wide it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::census {

bool ErrorsToTerminal();

// The columns of the terminal standard error shows on, as it is now (TIOCGWINSZ, read again after
// each SIGWINCH; the console's window on Windows); 0 when it cannot be told.
std::size_t TerminalColumns();

// The columns a UTF-8 line takes on a terminal: two for an East Asian wide or full-width
// character, none for a combining mark, one for any other.
std::size_t ColumnsOf(std::string_view line);

// The line cut to at most `columns` columns, at a character's boundary.
std::string CutToColumns(std::string_view line, std::size_t columns);

}  // namespace pelmora::census
