#include "platform/ProgramExit.h"

#include <cstdio>
#include <unistd.h>

namespace velora {
namespace {
EndProgramHook endHook;
}

void endProgram(int status) {
  if (endHook) endHook(status);
  // Every file the program writes is complete on disk after each call that
  // writes it (log lines, INI writes), so nothing is lost by not unwinding;
  // unwinding from inside a modal dialog is what would not be safe.
  std::fflush(nullptr);
  ::_exit(status);
}

void setEndProgramHook(EndProgramHook hook) { endHook = std::move(hook); }

}  // namespace velora
