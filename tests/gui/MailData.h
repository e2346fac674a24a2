// A mail client data folder made at test time: Folder.lst, one MailBox.ini per mailbox, and a
// few files of known size below each mailbox. Removed again when the object goes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace pelmora::testdata {

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("pelmora-gui-" + std::to_string(random() % 1000000000));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct MailBox {
  std::string folder;   // the Folder.lst line
  std::string account;  // MailBox.ini [Account] Name
  int files;            // files of 100 bytes each: two below the folder, the rest one level down
};

// <temp>/Data/ with the mailboxes; dataDir() ends with the path separator, as DataDir does.
class MailData {
 public:
  explicit MailData(const std::vector<MailBox>& boxes) : root_(temp_.path() / "Data") {
    std::filesystem::create_directory(root_);
    std::string list;
    for (const MailBox& box : boxes) {
      list += box.folder + "\r\n";
      const auto folder = root_ / box.folder;
      std::filesystem::create_directories(folder / "sub");
      WriteFile(folder / "MailBox.ini", "[Account]\r\nName=" + box.account + "\r\n");
      for (int i = 0; i < box.files; ++i)
        WriteFile(folder / (i < 2 ? "" : "sub") / ("m" + std::to_string(i) + ".eml"),
                  std::string(100, 'x'));
    }
    WriteFile(root_ / "Folder.lst", list);
  }

  std::string dataDir() const {
    return Utf8(root_) + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& temp() const { return temp_.path(); }
  // The size the service reports for a mailbox: every file below it, MailBox.ini included.
  std::uintmax_t Size(const MailBox& box) const {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / box.folder))
      if (entry.is_regular_file()) total += entry.file_size();
    return total;
  }

 private:
  TempDir temp_;
  std::filesystem::path root_;
};

}  // namespace pelmora::testdata
