#pragma once
// How a serial link hands its outgoing bytes to the agent: one frame at a
// time on the port's line, one chunk at a time through the shared block's
// send area.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "serial/SharedBlock.h"

namespace velora::transport::serlane {

// Holds the line of a port for the chunks of one frame, against every other
// link of every process: the agent writes chunks in the order they reach
// the send area, so without it two frames longer than one chunk interleave
// on the wire and the terminal hears neither. An flock on
// "<block>.send"; each link opens the file itself, so links of one process
// exclude each other too.
class LineLock {
public:
    // The link's descriptor of the lock file; -1 when it cannot be opened.
    static int openFor(const std::string& rundir, int portNumber);

    // Waits at most waitMs for the line, and no longer once *giveUp is set.
    // A frame that does not get it in that time goes out anyway, chunk by
    // chunk as the send area allows.
    LineLock(int fd, int waitMs, const std::atomic<bool>* giveUp = nullptr);
    ~LineLock();
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// What a hand-over needs of its link.
struct AgentHooks {
    // The link's agent thread; 0 when the agent is lost (or the link closes).
    std::function<uint32_t()> agent;
    // Posts AGENT_SEND of n bytes to the agent: 0, kThreadGone or an errno.
    std::function<int(uint32_t agent, uint32_t n)> postSend;
    // Replaces `lost` (hung or gone); the new agent thread, 0 when none.
    std::function<uint32_t(uint32_t lost)> restart;
};

enum class HandOver {
    Handed,   // the chunk waits in the area and the agent was told
    TookOver, // the same, after taking the area over from a hung agent's chunk
    Failed,   // no agent took it
};

struct SendAreaTiming {
    int stepMs = 20;   // a waiting round
    int stallMs = 5000; // an area held this long by one owner counts as a hung agent's
};

// Leaves n bytes (n <= the send area) in the area under `owner` and posts
// AGENT_SEND. While another chunk occupies the area it waits in rounds;
// once one owner has held it for stallMs the agent is replaced, and the
// area is taken over by compare-and-swap from that stale owner: of several
// waiters exactly one takes it over, the others wait on afresh. A post to
// an agent that is gone replaces it and tries once more. `areaMutex` orders
// the area's copies within this process.
HandOver handOverChunk(serial::SharedBlock& block, std::mutex& areaMutex, uint32_t owner, const uint8_t* bytes,
                       uint32_t n, const AgentHooks& hooks, SendAreaTiming timing = {});

} // namespace velora::transport::serlane
