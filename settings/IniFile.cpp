/*
 * Reads and writes settings through the profile layer, and works out which file holds them.
 * Integers and booleans are built on the string calls, so they share one path to the disk.
 * SettingsPathFor picks between the file beside the executable and the per-user one, and
 * WriteString recognises the latter by its path alone.
 */
#include "settings/IniFile.h"

#include <string_view>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "settings/IntegerSyntax.h"

namespace pelmora {

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::~IniFile() {
  UpdateFile();
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  return profile::ReadString(path_, section, key, def);
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  // The per-user folder is made by the first save and not before: reading creates nothing.
  const std::string folder = UserSettingsFolder();
  // Matches only a file directly in the folder: with "/c/pelmora", "/c/pelmora/a.ini" fits, but
  // "/c/pelmora2/a.ini" and "/c/pelmora/b/a.ini" do not. The size test keeps the index below in
  // range.
  if (!folder.empty() && path_.size() > folder.size() && path_.starts_with(folder) &&
      path_[folder.size()] == '/' && path_.find('/', folder.size() + 1) == std::string::npos) {
    files::CreateFolders(folder);  // a failure shows as the write's own error
  }
  if (!profile::WriteString(path_, section, key, value)) {
    throw EIniFileException(path_ + " に書き込めません");
  }
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                                  std::int32_t def) const {
  // The empty default does not parse, so a missing value and a malformed one both end in def.
  return ParseInteger(ReadString(section, key, "")).value_or(def);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // "2" reads as true, while the word "true" is no integer and gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::UpdateFile() {
  profile::Flush(path_);
}

std::string SettingsBeside(const std::string& executablePath) {
#ifdef _WIN32
  constexpr std::string_view kMarks = ".\\:";
#else
  constexpr std::string_view kMarks = ".\\:/";
#endif
  // The dot starts an extension only if no separator follows it: "/a.d/tool" becomes
  // "/a.d/tool.ini", "tool.exe" becomes "tool.ini".
  const size_t last = executablePath.find_last_of(kMarks);
  if (last != std::string::npos && executablePath[last] == '.') {
    return executablePath.substr(0, last) + ".ini";
  }
  return executablePath + ".ini";
}

std::string UserSettingsFolder() {
  const std::string config = process::UserConfigFolder();
  // Empty must stay empty, as callers take that to mean there is no such folder.
  return config.empty() ? std::string() : config + "/pelmora";
}

std::string SettingsPathFor(const std::string& executablePath) {
  std::string beside = SettingsBeside(executablePath);
  const std::string folder = UserSettingsFolder();
  if (folder.empty() || files::Exists(beside)) return beside;
  return folder + "/pelmora.ini";
}

bool ReadDebugSwitch(const IniFile& ini) {
  return ini.ReadBool("Debug", "FDataDir", false);
}

}  // namespace pelmora
