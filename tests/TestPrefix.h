// A throw-away Wine prefix for tests of the Linux platform layer: WINEPREFIX names a new temporary
// folder until the end of the scope.
#pragma once

#include <string>

#include "TempDir.h"

namespace pelmora::test {

class TestPrefix {
 public:
  TestPrefix() : env_("WINEPREFIX", Utf8(dir_.Path())) {}

  const fs::path& Path() const { return dir_.Path(); }

  // A system.reg whose code page key carries "ACP" = codePage, as Wine writes it.
  void SetCodePage(const std::string& codePage) const {
    WriteBytes(Path() / "system.reg",
               "WINE REGISTRY Version 2\n"
               ";; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n"
               "[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\Codepage] 1797307766\n"
               "#time=1dd8c4a1304180c\n\"1252\"=\"c_1252.nls\"\n\"932\"=\"c_932.nls\"\n"
               "\"ACP\"=\"" +
                   codePage + "\"\n\"MACCP\"=\"10000\"\n\"OEMCP\"=\"437\"\n\n");
  }

  // dosdevices/<letter>: as a link to a new folder drive_<letter>, which is returned.
  fs::path AddDrive(char letter) const {
    const std::string name(1, letter);
    const fs::path drive = Path() / ("drive_" + name);
    fs::create_directories(drive);
    fs::create_directories(Path() / "dosdevices");
    fs::create_directory_symlink("../drive_" + name, Path() / "dosdevices" / (name + ":"));
    return drive;
  }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace pelmora::test
