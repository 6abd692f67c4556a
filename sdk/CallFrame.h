#pragma once
// The shape every device export follows: -1 for a null (or closed) handle
// before anything else; the link's cancel flag cleared, so a cancel left by
// an earlier Q_CancelByUser does not end this call; a little-endian request;
// one exchange with a reply capacity and a time-out; 1 on reply 2000, else
// -2 unless the export maps the reply itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DeviceConnection.h"

namespace tarkoem {

// Terminal reply codes.
inline constexpr uint32_t kReplyOk = 2000;
inline constexpr uint32_t kReplyFailed = 2001;
inline constexpr uint32_t kReplyNoUser = 4991;
inline constexpr uint32_t kReplyUnknownCommand = 65535;

// Results of the library.
inline constexpr int kResultOk = 1;
inline constexpr int kResultNone = 0;
inline constexpr int kResultNoHandle = -1;
inline constexpr int kResultFailed = -2;
inline constexpr int kResultWorkBuffer = -4;
inline constexpr int kResultNotSupported = -100;
inline constexpr int kResultNoMemory = -101;
inline constexpr int kResultBadArgument = 4;

// Link status values of the protocol library.
inline constexpr int kLinkRefused = 1;
inline constexpr int kLinkOtherReply = 2;
inline constexpr int kLinkLost = 4;
inline constexpr int kLinkCancelled = 8;

// The time-out of one exchange, relative to the connection's.
class Timeout {
public:
    // The command time-out plus a margin.
    static Timeout command(int marginMs = 0) { return {Kind::Command, marginMs}; }
    static Timeout commandTimes(int factor) { return {Kind::CommandTimes, factor}; }
    static Timeout data(int marginMs = 0) { return {Kind::Data, marginMs}; }
    static Timeout dataTimes(int factor) { return {Kind::DataTimes, factor}; }
    static Timeout fixed(int ms) { return {Kind::Fixed, ms}; }
    // In milliseconds, worked out in 64 bits and kept within 0..INT32_MAX.
    int resolve(const DeviceConnection& c) const;

private:
    enum class Kind { Command, CommandTimes, Data, DataTimes, Fixed };
    Timeout(Kind kind, int value) : kind_(kind), value_(value) {}
    Kind kind_;
    int value_;
};

// A request as the terminal reads it: little-endian integers, texts with or
// without their end byte.
class Request {
public:
    Request& u8(uint32_t v);
    Request& u16(uint32_t v);
    Request& u32(uint32_t v);
    Request& text(std::string_view s, bool endByte = true);
    Request& bytes(const void* data, std::size_t n);
    const uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// What one exchange brought back. Only the bytes received are ever read:
// a reply shorter than a value makes the read fail, never hands out stale
// bytes.
class Reply {
public:
    uint32_t code = 0;    // the terminal's reply code; 0 when none came
    int linkStatus = 0;   // the protocol library's status when not 2000
    bool ok() const { return code == kReplyOk; }
    bool cancelled() const { return linkStatus == kLinkCancelled; }
    // The link was lost or the transfer cancelled: nothing else is worth trying.
    bool linkGone() const { return linkStatus == kLinkLost || linkStatus == kLinkCancelled; }
    std::size_t size() const { return received_; }
    const uint8_t* data() const { return bytes_.data(); }
    bool u8(std::size_t at, uint8_t& out) const;
    bool u16(std::size_t at, uint16_t& out) const;
    bool u32(std::size_t at, uint32_t& out) const;
    // The text from `at` to its end byte or the reply's end; false when the
    // reply ends before `at`.
    bool text(std::size_t at, std::string& out) const;
    // Copies the text from `at` into `out` (at most `room` - 1 characters,
    // always ended); false (nothing written) as for text().
    bool copyText(std::size_t at, char* out, std::size_t room) const;

private:
    friend class CallFrame;
    std::vector<uint8_t> bytes_;
    std::size_t received_ = 0;
};

class CallFrame {
public:
    // Clears the link's cancel flag.
    explicit CallFrame(DeviceConnection& c);
    // Leaves a cancel flag set by Q_CancelByUser in place (the table-data
    // exports, whose transfers a cancel made before the call ends too).
    struct KeepCancel {};
    CallFrame(DeviceConnection& c, KeepCancel) : c_(c) {}
    DeviceConnection& connection() const { return c_; }
    // One command with its request; at most `capacity` reply bytes.
    Reply exchange(uint32_t command, const Request& request, int capacity,
                   Timeout timeout = Timeout::command()) const;
    // A data read into the caller's buffer, which holds the request (its
    // first `requestLength` bytes) on entry: the 32-bit total, then the data.
    // The reply's size counts the total's 4 bytes too.
    Reply readData(uint32_t command, void* buffer, int capacity, int requestLength,
                   Timeout timeout = Timeout::data()) const;
    // The same with a packet-size argument of the caller's.
    Reply readDataPacket(uint32_t command, void* buffer, int capacity, int requestLength, int packetSize,
                         Timeout timeout = Timeout::data()) const;
    // The chunked read of data kind `kind` into `buffer` (no length prefix).
    // ok() when the protocol library reports the read complete (its word 0);
    // the size is the bytes placed.
    Reply readChunked(int kind, void* buffer, int capacity) const;
    // A data read without the length prefix, at most `capacity` bytes, kept
    // in the reply.
    Reply readDataRaw(uint32_t command, const Request& request, int capacity,
                      Timeout timeout = Timeout::data()) const;
    // The read in pieces into `buffer` (no request, no length prefix) within
    // an overall budget; ok() only when the whole data came.
    Reply readPieces(uint32_t command, void* buffer, int capacity, int budgetMs) const;
    // Stages a block with the terminal; whether it was taken.
    bool sendBlock(const void* data, int length, int ackTimeoutMs) const;
    // Uploads `data`, then sends the command with `parameters` as its request.
    Reply sendData(uint32_t command, const void* data, int length, const Request& parameters,
                   Timeout timeout = Timeout::data()) const;

private:
    // A reply buffer holding the request, as the protocol library takes it.
    static Reply holding(const Request& request, int& capacity);
    // What came: the bytes received on 2000; otherwise the link status and
    // no bytes.
    static void settle(Reply& reply, int result, uint32_t word, int capacity, int linkStatus);

    DeviceConnection& c_;
};

// One call of an export whose answer may come from memory: the call frame
// (and with it the clearing of the cancel flag) comes into being at the
// first need of the terminal, so a record handed out from a cached table
// costs no call to the protocol library.
class LazyFrame {
public:
    explicit LazyFrame(DeviceConnection& c) : c_(c) {}
    DeviceConnection& connection() const { return c_; }
    const CallFrame& frame() {
        if (!frame_)
            frame_.emplace(c_);
        return *frame_;
    }

private:
    DeviceConnection& c_;
    std::optional<CallFrame> frame_;
};

// 1 on reply 2000, else -2.
inline int ReplyResult(const Reply& r) { return r.ok() ? kResultOk : kResultFailed; }

// Runs `body(frame)` for an open connection; -1 for a null or closed handle.
template <class Body> int WithDevice(void* handle, Body&& body) {
    DeviceConnection* c = LiveConnection(handle);
    if (!c)
        return kResultNoHandle;
    CallFrame frame(*c);
    return std::forward<Body>(body)(frame);
}

// The plain device function: one command, 1 on reply 2000, else -2.
int DeviceCommand(void* handle, uint32_t command, const Request& request = Request(), int capacity = 0,
                  Timeout timeout = Timeout::command());

} // namespace tarkoem
