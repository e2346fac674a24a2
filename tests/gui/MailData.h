// A mail client data folder made at test time: Folder.lst, one MailBox.ini per mailbox, and a
// few files of known size below each mailbox. The program names it the Windows way on both
// systems: on POSIX as drive M: of a throw-away Wine prefix. Removed again when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#ifndef _WIN32
#include "TestPrefix.h"
#endif

namespace pelmora::testdata {

using test::ReadBytes;
using test::Utf8;
using test::WriteBytes;

struct MailBox {
  std::string folder;   // the Folder.lst line
  std::string account;  // MailBox.ini [Account] Name
  int files;            // files of 100 bytes each: two beside MailBox.ini, the rest one level down
};

class MailData {
 public:
  explicit MailData(const std::vector<MailBox>& boxes) {
#ifdef _WIN32
    root_ = temp_.Path() / "Data";
    dataDir_ = Utf8(root_) + "\\";
#else
    root_ = prefix_.AddDrive('m') / "Data";
    dataDir_ = "M:\\Data\\";
#endif
    std::filesystem::create_directories(root_);
    std::string list;
    for (const MailBox& box : boxes) {
      list += box.folder + "\r\n";
      const auto folder = root_ / box.folder;
      std::filesystem::create_directories(folder / "sub");
      std::string ini = "[Account]\r\nName=";
      ini += box.account;
      ini += "\r\n";
      WriteBytes(folder / "MailBox.ini", ini);
      for (int i = 0; i < box.files; ++i) {
        std::string name = std::to_string(i);
        name += ".eml";
        WriteBytes(folder / (i < 2 ? "" : "sub") / name, std::string(100, 'x'));
      }
    }
    WriteBytes(root_ / "Folder.lst", list);
  }

  // The data folder as the registry names it, ending with "\".
  const std::string& dataDir() const {
    return dataDir_;
  }
  // The host path of the data folder.
  const std::filesystem::path& root() const {
    return root_;
  }
  // A scratch folder beside it (for the settings file).
  const std::filesystem::path& temp() const {
    return temp_.Path();
  }
  // What the service measures: every file below the mailbox folder, MailBox.ini included.
  std::uintmax_t Size(const MailBox& box) const {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / box.folder))
      if (entry.is_regular_file()) total += entry.file_size();
    return total;
  }

 private:
  test::TempDir temp_;
#ifndef _WIN32
  test::TestPrefix prefix_;
#endif
  std::filesystem::path root_;
  std::string dataDir_;
};

}  // namespace pelmora::testdata
