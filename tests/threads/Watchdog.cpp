// A deadlock in a thread test fails that test within a minute, by name.
#include "fixtures/Watchdog.h"

namespace {
const bool watched = pelmora::test::Watchdog::Install(60);
}  // namespace
