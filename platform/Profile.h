// INI ("private profile") files, read and written entry by entry; nothing is cached.
// Win32: GetPrivateProfileStringW / WritePrivateProfileStringW. POSIX: our own layer with the
// same behaviour; writes go to a new file renamed over the old one and keep every untouched byte.
#pragma once

#include <string>

namespace pelmora::profile {

// The value of key in section, at most 2047 characters; def when the file, section or key is
// missing.
std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def);

// Replaces or adds the entry (adding the section, creating the file). False on failure: a file
// that cannot be written is left exactly as it was.
bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

// Asks the layer to flush what it holds for the file; failures are ignored.
void Flush(const std::string& path);

}  // namespace pelmora::profile
