// A window test that hangs (a loop that never ends, a worker never served) fails within a minute,
// by name.
#include "fixtures/Watchdog.h"

namespace {
const bool watched = pelmora::test::Watchdog::Install(60);
}  // namespace
