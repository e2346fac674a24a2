// The Wine registry reader over arbitrary bytes: as user.reg (the data folder's value, a default
// value, and a key named by the input's first key line) and as system.reg (the ANSI code page).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/posix/Ansi_posix.h"
#include "platform/posix/WineHive_posix.h"
#include "scan/DataDir.h"

namespace {

using namespace pelmora;

// A registry that hands back one value, so that whatever the reader found goes through the data
// folder's own reader.
class OneValue : public Registry {
 public:
  explicit OneValue(const RegistryValue& value) : value_(value) {}
  RegistryRead Read(const std::string&, const std::string&, RegistryValue& out) override {
    out = value_;
    return RegistryRead::kFound;
  }

 private:
  const RegistryValue& value_;
};

// Any type with any length of data may come back (Wine writes str(4):"text" for a DWORD-typed
// value holding text): the data folder's reader takes text types and refuses the rest with its
// error, and what it takes is well-formed text.
void CheckValue(const RegistryValue& value) {
  OneValue registry(value);
  try {
    PELMORA_FUZZ_CHECK(fuzz::IsUtf8(ReadDataDir(registry)));
  } catch (const Error&) {
    PELMORA_FUZZ_CHECK(value.type != kRegSz && value.type != kRegExpandSz);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& dir = fuzz::Scratch();

  const std::string user = dir + "/user.reg";
  fuzz::WriteFile(user, bytes);
  RegistryValue value;
  if (posix::ReadHiveValue(user, "Software\\RimArts\\B2\\Settings", "DataDir", value)) {
    CheckValue(value);
  }
  if (posix::ReadHiveValue(user, "software\\rimarts\\b2\\settings", "", value)) CheckValue(value);
  // A key the input itself names, so that lookups of odd names are reached too.
  const std::size_t open = bytes.find('[');
  const std::size_t close = bytes.find(']', open == std::string_view::npos ? 0 : open);
  if (open != std::string_view::npos && close != std::string_view::npos && close - open < 256) {
    const std::string_view key = bytes.substr(open + 1, close - open - 1);
    const std::size_t quote = bytes.find('"', close);
    const std::string_view name =
        quote == std::string_view::npos ? std::string_view() : bytes.substr(quote + 1, 16);
    if (posix::ReadHiveValue(user, key, name.substr(0, name.find('"')), value)) CheckValue(value);
  }

  // The same bytes as a prefix's system.reg: the code page looked up must be one iconv knows, or
  // the locale's fall-back, and decoding through it must give well-formed text.
  const std::string prefix = dir + "/prefix-" + std::to_string(size % 2);
  mkdir(prefix.c_str(), 0700);
  fuzz::WriteFile(prefix + "/system.reg", bytes);
  const std::string codePage = posix::CodePageOfPrefix(prefix);
  PELMORA_FUZZ_CHECK(!codePage.empty());
  const std::string decoded = posix::AnsiConverter(codePage).Decode(bytes.substr(0, 64));
  PELMORA_FUZZ_CHECK(fuzz::IsUtf8(decoded));
  return 0;
}
