// A switch for scripts/bench, read only by the Linux window program: with PELMORA_EXIT_WHEN_SIZED
// set, the window ends itself once its first scan has made every row and every size has landed,
// so that the benchmark can time the window's census from start to end and check what it shows.
#pragma once

namespace pelmora::qt {

class Application;

// Main thread, before the message loop. Does nothing unless PELMORA_EXIT_WHEN_SIZED is set; then,
// at that moment, shows the last frame, prints what the list shows (one line a row, its cells
// tab-separated) to standard output and ends the process with 0, as a close with workers left
// would, without saving settings.
void ExitWhenSized(const Application& application);

}  // namespace pelmora::qt
