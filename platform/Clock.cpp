/*
 * Serves the current time from a mutex-guarded hook, or from the system clock when the hook is
 * empty.
 */
#include "platform/Clock.h"

#include <mutex>

namespace velora {
namespace {
std::mutex hookMutex;
NowHook currentHook;
}  // namespace

QDateTime now() {
  NowHook hook;
  {
    std::lock_guard lock(hookMutex);
    hook = currentHook;
  }
  // Called after the lock is released, so a hook may itself call setNowHook.
  return hook ? hook() : QDateTime::currentDateTime();
}

void setNowHook(NowHook hook) {
  std::lock_guard lock(hookMutex);
  currentHook = std::move(hook);
}

}  // namespace velora
