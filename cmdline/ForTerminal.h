// Text for a person at a terminal: nothing in it that the terminal would act on, and nothing that
// reorders what the user reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::cmdline {

// The length of the control character at text[i] (1 for C0 and DEL, 2 for C1 in its UTF-8 form);
// 0 for none.
std::size_t ControlAt(std::string_view text, std::size_t i);

// The length of the bidirectional control at text[i] (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069 in UTF-8); 0 for none.
std::size_t BidiControlAt(std::string_view text, std::size_t i);

// Valid UTF-8 (what is not becomes U+FFFD) with every control character (C0, DEL, C1 in its UTF-8
// form) and every bidirectional control written as \xHH, one escape a byte: `user‮gnp.exe‬`
// reads "user\xe2\x80\xaegnp.exe\xe2\x80\xac", never "userexe.png". For every message, warning
// and progress line, which are read, never parsed.
std::string ForTerminal(std::string_view raw);

}  // namespace pelmora::cmdline
