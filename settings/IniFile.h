// The settings object: the program's handle on its INI file. It holds nothing but the path;
// every read and write goes to the file at once. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

class IniFile {
 public:
  // Touches no disk.
  explicit IniFile(std::string path);
  // Release: flushes the profile layer's buffers for the file (UpdateFile).
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& FileName() const { return path_; }

  // At most 2047 characters; def when the file, section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Throws EIniFileException("<path> に書き込めません") on failure. A file in the user settings
  // folder (see UserSettingsFolder) creates that folder first.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // def when the value is missing or not an integer (see IntegerSyntax.h).
  std::int32_t ReadInteger(const std::string& section, const std::string& key,
                           std::int32_t def) const;
  void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
  // True when the integer read is not 0.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  void UpdateFile();

 private:
  std::string path_;
};

// The settings switch Debug / FDataDir, off by default: a built-in data folder stands in when the
// registry names none.
bool ReadDebugSwitch(const IniFile& ini);

// The settings file of an executable: the file beside it (SettingsBeside) where there is no user
// settings folder (Windows) or where that file already exists (portable use); otherwise
// "pelmora.ini" in the user settings folder, for both programs.
std::string SettingsPathFor(const std::string& executablePath);

// The executable's path with its extension replaced by ".ini".
std::string SettingsBeside(const std::string& executablePath);

// The folder of the per-user settings file, made by its first save: "pelmora" in the user's
// configuration folder (Linux: $XDG_CONFIG_HOME, else ~/.config); "" on Windows.
std::string UserSettingsFolder();

}  // namespace pelmora
