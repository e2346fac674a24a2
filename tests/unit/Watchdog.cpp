// A unit test that hangs (a lost wake, a child program that never ends) fails within minutes, by
// name, rather than at the whole run's timeout.
#include "fixtures/Watchdog.h"

namespace {
const bool watched = pelmora::test::Watchdog::Install(300);
}  // namespace
