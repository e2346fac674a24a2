// The rule that sizes the pool on Windows, on machines the tests cannot be run on: more than 64
// processors in several groups, a process held to some of them.
#include <gtest/gtest.h>

#include "platform/win32/Threads_win32.h"

namespace pelmora {
namespace {

TEST(WindowsCores, TheAffinityMaskLimitsEveryGroupCountsOtherwise) {
  constexpr std::uint64_t kAll64 = ~std::uint64_t{0};
  const struct {
    const char* machine;
    threads::ProcessorFacts facts;
    int cores;
  } cases[] = {
      {"8 processors", {true, 0xFF, 0xFF, 8}, 8},
      {"8, the process held to 4", {true, 0x0F, 0xFF, 8}, 4},
      {"128 in two groups", {true, kAll64, kAll64, 128}, 128},
      {"128 in two groups, held to 16", {true, 0xFFFF, kAll64, 128}, 16},
      {"96 in two groups of 48, held to 3", {true, 0x7, 0xFFFFFFFFFFFF, 96}, 3},
      {"threads spanning groups: masks of 0", {true, 0, 0, 160}, 160},
      {"no count of all groups (Vista)", {true, 0xFF, 0xFF, 0}, 8},
      {"no masks", {false, 0, 0, 72}, 72},
      {"nothing known", {false, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(threads::UsableCoresOf(c.facts), c.cores) << c.machine;
  }
}

}  // namespace
}  // namespace pelmora
