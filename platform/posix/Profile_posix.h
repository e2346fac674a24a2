// The two readings of a profile file's bytes that the Linux layer holds together: ReadString's,
// which decodes and parses the text a part at a time, and the straightforward one, which decodes
// the whole text first. Both give the same answer for every input; the tests and the fuzzer
// compare them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::profile {

// The answer ReadString gives for a file of these bytes, read in parts of at most part code units
// (the reader's own parts when 0); nothing after the answer is decoded.
std::string ReadFromBytes(std::string_view bytes, const std::string& section,
                          const std::string& key, const std::string& def, std::size_t part = 0);

// The same answer from the whole text decoded, then parsed.
std::string ReadFromWholeText(std::string_view bytes, const std::string& section,
                              const std::string& key, const std::string& def);

}  // namespace pelmora::profile
