#pragma once
// One protocol link: a session with one terminal through one transport.
// Lock-step: one message outstanding at a time, each answered before the
// next. One call at a time per link; cancel and status from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Transport.h"

namespace velora::corlane {

// Link status values (see Corlane.h).
enum Status : int { kStatusOk = 0, kStatusRefused = 1, kStatusFailed = 2, kStatusLost = 4, kStatusCancelled = 8 };

// Last-error values (see Corlane.h).
enum Error : int {
    kErrNone = 0,
    kErrBadLink = -1,
    kErrNoTransport = -2,
    kErrOpen = -3,
    kErrNoAnswer = -4,
    kErrRefused = -5,
    kErrKeyRefused = -6,
    kErrCancelled = -7,
    kErrNoMemory = -8,
};

// How one call ended: the status, the terminal's reply code (0 when none),
// and the last error that goes with it.
struct Outcome {
    int status = kStatusOk;
    uint16_t code = 0;
    int error = kErrNone;
};

struct OpenParameters {
    std::string target;
    int a = 0, b = 0;
    uint32_t key = 0;
    std::string modem;
};

// Where a reply is received: the link's own buffer (null), or a place the
// caller gives (a piece received straight into the read's output).
struct Inbox {
    uint8_t* at = nullptr;
    std::size_t size = 0;
};

class Link {
public:
    // Loads and opens the transport and connects; null with `error` set.
    static std::shared_ptr<Link> open(const char* transportFile, const OpenParameters& p, int& error);
    // The same over a transport already in hand.
    static std::shared_ptr<Link> open(std::shared_ptr<Transport> transport, const OpenParameters& p, int& error);
    ~Link();

    // Ends the session with the terminal (the transport closes with the object).
    void disconnect();

    // A command with its request; the reply goes to `out` (at most `room`
    // bytes). With `cutToRoom` a longer reply is cut, else refused unread.
    Outcome call(uint16_t command, const uint8_t* request, std::size_t requestLength,
                 uint8_t* out, std::size_t room, bool cutToRoom, int timeoutMs,
                 std::size_t& placed, std::size_t pieceSize = 0, int64_t deadline = 0);
    // Stages a block in acknowledged chunks.
    Outcome upload(const uint8_t* data, std::size_t length, int ackTimeoutMs);

    void cancel();
    void clearCancel() { cancel_.store(0); }
    int status() const { return status_.load(); }
    void setStatus(int s) { status_.store(s); }
    void setBufferLength(int n) { bufferLength_.store(n > 0 ? n : 0); }
    void setMode(int a, int b) {
        modeA_.store(a);
        modeB_.store(b);
    }
    std::mutex& callMutex() { return callMutex_; }
    std::size_t messageLimit() const { return transport_->kind().messageLimit; }
    // Total announced by the last read that announced one (0: none).
    std::size_t lastTotal() const { return lastTotal_; }

private:
    enum class Sent { Answered, TooLarge, NoAnswer, Cancelled };
    struct Reply {
        uint16_t code = 0;
        const uint8_t* data = nullptr;
        std::size_t length = 0;
    };

    Link() = default;
    static Outcome outcomeOf(Sent s);
    Sent transact(uint16_t code, const uint8_t* data, std::size_t length, int timeoutMs,
                  Reply& reply, const uint8_t* more = nullptr, std::size_t moreLength = 0, Inbox inbox = {});
    Sent exchange(uint16_t code, const uint8_t* data, std::size_t length, int timeoutMs,
                  Reply& reply, const uint8_t* more = nullptr, std::size_t moreLength = 0, Inbox inbox = {});
    int connect(int timeoutMs);
    bool dialModem(int timeoutMs);
    bool accept(const uint8_t* message, std::size_t length, uint16_t sequence, bool connecting) const;
    Outcome collect(Reply first, uint8_t* out, std::size_t room, bool cutToRoom, int timeoutMs,
                    std::size_t& placed, std::size_t pieceSize, int64_t deadline);
    std::size_t pieceFor(std::size_t asked) const;
    void freeData(int timeoutMs);
    bool cancelled() const { return cancel_.load() != 0; }

    std::shared_ptr<Transport> transport_;
    void* handle_ = nullptr;
    uint32_t key_ = 0;
    uint32_t nonce_ = 0;
    uint16_t session_ = 0;
    uint16_t sequence_ = 0;
    std::string modem_;
    std::vector<uint8_t> tx_, rx_;
    std::size_t lastTotal_ = 0;

    std::mutex callMutex_;
    std::atomic<int> cancel_{0};
    std::atomic<int> status_{kStatusOk};
    std::atomic<int> bufferLength_{0};
    std::atomic<int> modeA_{0}, modeB_{0};
};

} // namespace velora::corlane
