/*
 * Counts the calls running on each link under one mutex, so a close can wait for them: beginClose
 * makes enter fail, and waitIdleAndRemove sleeps until the last leave brings the count to 0.
 */
#include "LinkRegistry.h"

namespace velora::transport {

void LinkRegistry::add(void* link) {
    std::lock_guard lock(mutex_);
    links_[link] = Entry{};
}

bool LinkRegistry::enter(void* link) {
    std::lock_guard lock(mutex_);
    const auto it = links_.find(link);
    if (it == links_.end() || it->second.closing)
        return false;
    ++it->second.users;
    return true;
}

void LinkRegistry::leave(void* link) {
    std::lock_guard lock(mutex_);
    const auto it = links_.find(link);
    // The count falls before closing is tested, so it drops on open links too; going from 2 to 1
    // wakes nobody.
    if (it != links_.end() && --it->second.users == 0 && it->second.closing)
        idle_.notify_all();
}

bool LinkRegistry::beginClose(void* link) {
    std::lock_guard lock(mutex_);
    const auto it = links_.find(link);
    if (it == links_.end() || it->second.closing)
        return false;
    it->second.closing = true;
    return true;
}

void LinkRegistry::waitIdleAndRemove(void* link) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
        const auto it = links_.find(link);
        return it == links_.end() || it->second.users == 0;
    });
    links_.erase(link);
}

} // namespace velora::transport
