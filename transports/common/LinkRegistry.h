#pragma once
// The links one transport library has open. Every per-link call holds its
// link while it runs; a close first refuses new calls, makes the running ones
// return (Backend::interrupt), waits until none holds the link and only then
// frees it. A handle the library never gave out, or one already closed, is
// refused instead of followed.

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace velora::transport {

class LinkRegistry {
public:
    void add(void* link);
    // Holds the link for one call; false for an unknown or closing link.
    bool enter(void* link);
    void leave(void* link);
    // Refuses further calls; false when the link is unknown or already closing.
    bool beginClose(void* link);
    // Waits until no call holds the link, then forgets it.
    void waitIdleAndRemove(void* link);

private:
    struct Entry {
        int users = 0;
        bool closing = false;
    };
    std::mutex mutex_;
    std::condition_variable idle_;
    std::unordered_map<void*, Entry> links_;
};

// One call's hold on a link.
class LinkHold {
public:
    LinkHold(LinkRegistry& registry, void* link)
        : registry_(registry), link_(link), held_(link && registry.enter(link)) {}
    ~LinkHold() {
        if (held_)
            registry_.leave(link_);
    }
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;
    explicit operator bool() const { return held_; }

private:
    LinkRegistry& registry_;
    void* link_;
    bool held_;
};

} // namespace velora::transport
