// The file-system service: our own, of the shape the size workers need (GetFolder, then Size,
// a whole number of bytes).
// One per main window, shared by counted references between the window and every living worker;
// safe to call from any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelmora {

class IFolder {
 public:
  virtual ~IFolder() = default;
  // Total bytes of all files at every depth below the folder. Throws Error when it cannot tell.
  virtual std::uint64_t Size() = 0;
};

class IFileSystem3 {
 public:
  virtual ~IFileSystem3() = default;
  // Throws Error when path names no existing folder or the folder cannot be opened.
  virtual std::shared_ptr<IFolder> GetFolder(const std::string& path) = 0;
  // Whether a folder's Size is what the scan's own walk of that folder measures (the same walk
  // with the same rules), so that a worker may show the scan's figure instead of asking again.
  virtual bool MeasuresAsTheScan() const { return false; }
};

// CoFileSystemObject.Create: the service. Throws Error when it cannot be made.
std::shared_ptr<IFileSystem3> CreateFileSystem();

}  // namespace pelmora
