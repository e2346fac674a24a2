// The file-system service: our own, of the shape the size workers need (GetFolder, then Size).
// One per main window, shared by counted references between the window and every living worker;
// safe to call from any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace pelmora {

// A number as the service hands it out, in the forms a platform variant can take.
struct VariantEmpty {};
struct VariantNull {};
struct VariantCurrency {
  std::int64_t scaled;  // the value times 10000
};
struct VariantDate {
  double days;
};
using Variant =
    std::variant<VariantEmpty, VariantNull, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                 std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                 VariantCurrency, VariantDate, std::string>;

// The variant as a signed 64-bit integer: floats round half to even, currency is divided by 10000
// the same way, text is parsed, empty gives 0. Throws Error for null, non-numbers and overflow.
std::int64_t VariantToInt64(const Variant& value);

class IFolder {
 public:
  virtual ~IFolder() = default;
  // Total bytes of all files at every depth below the folder. Throws Error when it cannot tell.
  virtual Variant Size() = 0;
};

class IFileSystem3 {
 public:
  virtual ~IFileSystem3() = default;
  // Throws Error when path names no existing folder or the folder cannot be opened.
  virtual std::shared_ptr<IFolder> GetFolder(const std::string& path) = 0;
};

// CoFileSystemObject.Create: the service. Throws Error when it cannot be made.
std::shared_ptr<IFileSystem3> CreateFileSystem();

}  // namespace pelmora
