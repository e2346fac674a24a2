// The prefix search over a home made from the input: its pieces become a Lutris game file, a
// Steam library list and the hives of prefixes in several places, a game file's `prefix:` able to
// name any of them. Whatever the files hold, each prefix is found once, only where a user.reg
// lies, its value is what the hive reader reads, and the choice is one that holds text.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/posix/PrefixSearch_posix.h"
#include "platform/posix/WineHive_posix.h"
#include "scan/DataDir.h"

namespace {

namespace fs = std::filesystem;

// The input's pieces, apart at a line "----".
std::string_view Piece(std::string_view& rest) {
  const std::size_t at = rest.find("\n----\n");
  const std::string_view piece = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 6);
  return piece;
}

void Write(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  pelmora::fuzz::WriteFile(path.string(), bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmora;
  const fs::path home = fs::path(fuzz::Scratch()) / "home";
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home, ec);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // "{H}" in a piece stands for the home, so that a game file's prefix can lie inside it.
  const auto piece = [&] {
    std::string text(Piece(rest));
    for (std::size_t at; (at = text.find("{H}")) != std::string::npos;)
      text.replace(at, 3, home.string());
    return text;
  };
  Write(home / ".wine/user.reg", piece());
  Write(home / ".config/lutris/games/mail.yml", piece());
  Write(home / "Games/mail/user.reg", piece());
  Write(home / ".local/share/bottles/bottles/b/user.reg", piece());
  Write(home / ".steam/steam/steamapps/libraryfolders.vdf", piece());
  Write(home / ".steam/steam/steamapps/compatdata/1/pfx/user.reg", piece());

  const std::vector<posix::PrefixCandidate> found =
      posix::FindPrefixes(home.string(), kDataDirKey, kDataDirValue);
  std::set<std::string> seen;
  for (const posix::PrefixCandidate& c : found) {
    PELMORA_FUZZ_CHECK(seen.insert(c.path).second);
    struct stat st {};
    PELMORA_FUZZ_CHECK(stat((c.path + "/user.reg").c_str(), &st) == 0);
    PELMORA_FUZZ_CHECK(fuzz::IsUtf8(c.text));
    RegistryValue value;
    PELMORA_FUZZ_CHECK(c.holdsKey == posix::ReadHiveValue(c.path + "/user.reg", kDataDirKey,
                                                          kDataDirValue, value));
    PELMORA_FUZZ_CHECK(c.holdsKey || c.text.empty());
  }
  const int chosen = posix::ChoosePrefix(found);
  PELMORA_FUZZ_CHECK(chosen >= -1 && chosen < static_cast<int>(found.size()));
  if (chosen >= 0) {
    PELMORA_FUZZ_CHECK(found[static_cast<std::size_t>(chosen)].holdsKey &&
                       !found[static_cast<std::size_t>(chosen)].text.empty());
  }
  return 0;
}
