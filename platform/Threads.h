// Detached threads for the size workers, with the system's own text when none can be made.
#pragma once

#include <functional>
#include <string>

namespace pelmora::threads {

// Runs body on a new thread with the system's default priority and stack size; nobody joins it.
// False, with error set to the system's text and body not run, when no thread can be created.
bool StartDetached(std::function<void()> body, std::string& error);

}  // namespace pelmora::threads
