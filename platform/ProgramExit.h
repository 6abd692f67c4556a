#pragma once
#include <functional>

namespace velora {

// The one way a program ends on its own decision (a refused login, an
// incompatible database, a failed start-up): it stops at once with the given
// status, and nothing after the call runs. Tests replace the hook to record
// the status; a hook must not return (the test kit's throws), and if it does
// the process ends anyway.
[[noreturn]] void endProgram(int status);

using EndProgramHook = std::function<void(int status)>;
// An empty hook restores the real exit.
void setEndProgramHook(EndProgramHook hook);

}  // namespace velora
