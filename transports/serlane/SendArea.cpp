/*
 * Passes outgoing bytes to the agent under two levels of exclusion. LineLock keeps one frame's
 * chunks together across processes, while handOverChunk claims the send area for a single chunk by
 * compare-and-swap on its owner word, then posts to the agent. A stalled area or a vanished agent
 * leads to a restart through the hooks.
 */
#include "SendArea.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Shim.h"
#include "serial/AgentIpc.h"

namespace velora::transport::serlane {

namespace {
// The holder of the line is one frame's chunks away from freeing it.
constexpr int kLineStepMs = 2;
} // namespace

int LineLock::openFor(const std::string& rundir, int portNumber) {
    const std::string path = serial::blockPath(rundir, portNumber) + ".send";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the one that gets locked.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

LineLock::LineLock(int fd, int waitMs, const std::atomic<bool>* giveUp) : fd_(fd) {
    if (fd_ < 0)
        return;
    held_ = flockWithin(fd_, waitMs, kLineStepMs, giveUp);
    if (!held_)
        trace("serlane: line not obtained, the frame goes chunk by chunk\n");
}

LineLock::~LineLock() {
    // Only unlocks: the descriptor belongs to the link, which locks it again for its next frame.
    if (held_)
        ::flock(fd_, LOCK_UN);
}

HandOver handOverChunk(serial::SharedBlock& block, std::mutex& areaMutex, uint32_t owner, const uint8_t* bytes,
                       uint32_t n, const AgentHooks& hooks, SendAreaTiming timing) {
    int64_t start = nowMs();
    uint32_t agentSeen = hooks.agent();
    uint32_t seen = 0; // the owner holding the area since `start`
    bool takeOver = false, retried = false;
    for (;;) {
        {
            std::unique_lock g(areaMutex);
            const uint32_t agent = hooks.agent();
            if (!agent)
                return HandOver::Failed;
            uint32_t expected = takeOver ? seen : 0;
            // On failure the exchange writes the actual owner into expected, which the stall check
            // below relies on.
            if (block.sendOwner().compare_exchange_strong(expected, owner, std::memory_order_acq_rel)) {
                std::memcpy(block.sendArea(), bytes, n);
                const int posted = hooks.postSend(agent, n);
                if (posted == 0)
                    return takeOver ? HandOver::TookOver : HandOver::Handed;
                uint32_t ours = owner; // free the area again
                // Frees the area only if it still carries our owner value.
                block.sendOwner().compare_exchange_strong(ours, 0, std::memory_order_acq_rel);
                g.unlock();
                if (posted != serial::kThreadGone || retried)
                    return HandOver::Failed;
                retried = true; // the agent is gone: once more with its successor
                agentSeen = hooks.restart(agent);
                if (!agentSeen)
                    return HandOver::Failed;
                takeOver = false;
                start = nowMs();
                continue;
            }
            if (takeOver) { // another waiter took it over first, or it came free
                takeOver = false;
                agentSeen = agent;
            }
            // With stallMs 5000, an owner first seen at 0 and replaced by another at 4900 restarts
            // the clock, so a restart comes only after 9900.
            if (expected != seen) { // a stall is one owner holding the area throughout
                seen = expected;
                start = nowMs();
            }
        }
        // Runs with areaMutex released, since a restart can take seconds and would hold up this
        // process's other senders.
        if (seen != 0 && nowMs() - start > timing.stallMs) {
            agentSeen = hooks.restart(agentSeen);
            if (!agentSeen)
                return HandOver::Failed;
            takeOver = true;
            continue;
        }
        // After a takeover that found the area already free, seen is 0 and the next try follows
        // without a pause.
        if (seen != 0)
            sleepMs(timing.stepMs);
    }
}

} // namespace velora::transport::serlane
