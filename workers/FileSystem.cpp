// Our file-system service: GetFolder checks that the folder exists, Size walks it.
#include "workers/FileSystem.h"

#include "platform/Errors.h"
#include "platform/Folders.h"

namespace pelmora {

namespace {

const char* const kNotFound = "指定されたパスが見つかりません";

class Folder : public IFolder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) {}

  Variant Size() override {
    std::uint64_t total = 0;
    if (!folders::Walk(path_, folders::Measure::kBytes, total)) throw Error(kNotFound);
    return total;
  }

 private:
  const std::string path_;
};

class FileSystem : public IFileSystem3 {
 public:
  std::shared_ptr<IFolder> GetFolder(const std::string& path) override {
    if (folders::Probe(path) != folders::PathKind::kFolder) throw Error(kNotFound);
    return std::make_shared<Folder>(path);
  }
};

}  // namespace

std::shared_ptr<IFileSystem3> CreateFileSystem() {
  return std::make_shared<FileSystem>();
}

}  // namespace pelmora
