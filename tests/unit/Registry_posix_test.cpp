// What only the Linux registry stand-in meets: hives written by hand or broken, and the prefix's
// place without HOME. (What Wine itself writes is read in the shared table, Registry_test.cpp.)
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/AsNobody_posix.h"
#include "fixtures/TestPrefix.h"
#include "platform/Prefix.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace pelmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Utf16z(std::u16string_view text) {
  Bytes out;
  for (const char16_t u : text) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

TEST(RegistryPosixHandwritten, MissingPrefixFileOrHeaderReadsAsMissing) {
  RegistryValue out;
  {
    test::TestPrefix prefix;
    prefix::Use(prefix::At(test::Utf8(prefix.Path() / "none")));
    EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
  }
  test::TestPrefix prefix;
  EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
  test::WriteBytes(prefix.Path() / "user.reg", "REGEDIT4\n\n[Software] 1\n\"x\"=\"y\"\n");
  EXPECT_EQ(SystemRegistry().Read("Software", "x", out), RegistryRead::kMissing);
}

TEST(RegistryPosixHandwritten, MalformedLinesAreSkipped) {
  test::TestPrefix prefix;
  test::WriteBytes(prefix.Path() / "user.reg",
                   "WINE REGISTRY Version 2\r\n"
                   ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\r\n"
                   "\r\n#arch=win64\r\n\r\n"
                   "[Software\\\\Bad] 1700000000\r\n"
                   "#time=1d9f0e0a5b3c2d1\r\n"
                   "\"NoEquals\"\r\n"
                   "\"Unclosed=\"x\"\r\n"
                   "\"BadDword\"=dword:xyz\r\n"
                   "\"LongDword\"=dword:123456789\r\n"
                   "\"BadHex\"=hex:0g,12\r\n"
                   "\"TrailingComma\"=hex:01,\r\n"
                   "\"BadType\"=str(2:\"x\"\r\n"
                   "\"NoData\"=str(2):\r\n"
                   "\"OpenString\"=\"abc\r\n"
                   "\"Junk\"=\"a\"b\r\n"
                   "\"Unknown\"=qword:1\r\n"
                   "\"Dup\"=\"first\"\r\n"
                   "\"Dup\"=\"second\"\r\n"
                   "\"OddText\"=hex(1):41,00,42\r\n"
                   "\"NoDigits\"=\"\\x!\"\r\n"
                   "\"Good\"=\"ok\"\r\n"
                   "[Software\\\\Unclosed\r\n"
                   "\"Good\"=\"wrong key\"\r\n"
                   "[Software\\\\Bad\\\\Sub] 1700000000\r\n"
                   "\"Good\"=\"sub\"\r\n"
                   "[Software\\\\Bad] 1700000001\r\n"
                   "\"Later\"=\"a second key of the same name is not read\"\r\n"
                   "[Software\\\\Wrapped] 1700000000\r\n"
                   "\"Hex\"=hex:01,02,\\\r\n"
                   "  03,04\r\n"
                   "\"Cut\"=hex:01,\\");
  struct Case {
    const char* key;
    const char* name;
    std::optional<Bytes> data;
  } cases[] = {
      {"Software\\Bad", "Good", Utf16z(u"ok")},
      {"Software\\Bad", "Dup", Utf16z(u"first")},
      {"Software\\Bad", "NoDigits", Utf16z(u"x!")},
      {"Software\\Bad", "OddText", Bytes{0x41, 0x00, 0x42}},
      {"Software\\Bad\\Sub", "Good", Utf16z(u"sub")},
      {"Software\\Wrapped", "Hex", Bytes{1, 2, 3, 4}},
      {"Software\\Bad", "Later", std::nullopt},
      {"Software\\Wrapped", "Cut", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryValue out;
    const RegistryRead read = SystemRegistry().Read(c.key, c.name, out);
    ASSERT_EQ(read, c.data ? RegistryRead::kFound : RegistryRead::kMissing);
    if (c.data) {
      EXPECT_EQ(out.data, *c.data);
    }
  }
  for (const char* name : {"NoEquals", "Unclosed", "BadDword", "LongDword", "BadHex",
                           "TrailingComma", "BadType", "NoData", "OpenString", "Junk", "Unknown"}) {
    RegistryValue out;
    EXPECT_EQ(SystemRegistry().Read("Software\\Bad", name, out), RegistryRead::kMissing) << name;
  }
}

// Without HOME the prefix lies in the password database's home, and stays right on every thread
// while other code looks users up through the library's one shared result.
TEST(RegistryPosixHandwritten, WithoutHomeThePrefixIsInThePasswordHomeOnEveryThread) {
  test::ScopedEnv prefix("WINEPREFIX", std::nullopt);
  test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_TRUE(test::AsNobody([] {
    const passwd* me = getpwuid(getuid());
    if (!me) return false;
    const std::string expected = std::string(me->pw_dir) + "/.wine";
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread other([&] {
      while (!stop) getpwuid(0);
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
          if (prefix::Choose(std::nullopt, "Software\\None", "x").path != expected) ++wrong;
        }
      });
    }
    for (std::thread& r : readers) r.join();
    stop = true;
    other.join();
    return wrong == 0;
  }));
}

}  // namespace
}  // namespace pelmora
