// The prefix in use is read by pool threads on the way of every path (the drive mapping, the code
// page): a prefix put in use while they read never tears or frees what one of them holds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/TestPrefix.h"
#include "platform/Files.h"
#include "platform/Prefix.h"
#include "platform/posix/Ansi_posix.h"

namespace pelmora {
namespace {

TEST(PrefixInUse, ReadersSeeOneWholePrefixWhileAnotherIsPutInUse) {
  test::TestPrefix a, b;
  a.SetCodePage("932");
  b.SetCodePage("1252");
  const prefix::Prefix first = prefix::At(test::Utf8(a.Path()));
  const prefix::Prefix second = prefix::At(test::Utf8(b.Path()));
  const std::string mappedA = first.drives + "c:/x", mappedB = second.drives + "c:/x";

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const prefix::Prefix& in = prefix::InUse();
        const std::string host = files::HostPath("C:\\x");
        const bool whole = (in.drives == first.drives && in.codePage == "CP932") ||
                           (in.drives == second.drives && in.codePage == "CP1252");
        if (!whole || (host != mappedA && host != mappedB)) ++torn;
        ++reads;
      }
    });
  }
  for (int i = 0; i < 400 || reads < 1000; ++i) prefix::Use(i % 2 ? first : second);
  stop = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(torn, 0);
  EXPECT_FALSE(posix::AnsiCodePage().empty());
}

}  // namespace
}  // namespace pelmora
