#pragma once
#include <QDateTime>
#include <functional>

namespace velora {

// "Now" for the whole program. Tests replace it to freeze or move time.
QDateTime now();
using NowHook = std::function<QDateTime()>;
// An empty hook restores the system clock.
void setNowHook(NowHook hook);

}  // namespace velora
