/*
 * Builds little-endian requests, runs them against the terminal through the protocol library and
 * turns each outcome into a Reply. A CallFrame method passes the command in a word that the
 * library overwrites with the reply code, resolves the time-out against the connection, and then
 * judges both the return value and that word. Exchanges and raw reads keep the received bytes in
 * the Reply, while the other reads fill the caller's buffer and report only code, status and size.
 */
#include "CallFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Protocol.h"

namespace tarkoem {

// The sum or product is formed in 64 bits before clamping. A command time-out of 4000 with factor
// 3 gives 12000; with factor 1000000 it would be 4000000000 and is cut to INT32_MAX. A negative
// margin larger than the base gives 0.
int Timeout::resolve(const DeviceConnection& c) const {
    int64_t ms = 0;
    switch (kind_) {
    case Kind::Command:
        ms = int64_t{c.commandTimeout} + value_;
        break;
    case Kind::CommandTimes:
        ms = int64_t{c.commandTimeout} * value_;
        break;
    case Kind::Data:
        ms = int64_t{c.dataTimeout} + value_;
        break;
    case Kind::DataTimes:
        ms = int64_t{c.dataTimeout} * value_;
        break;
    case Kind::Fixed:
        ms = value_;
        break;
    }
    return static_cast<int>(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

Request& Request::u8(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
}

// Low byte first, with the cast in u8 dropping the higher bits. Through u32, the value 500 (0x1F4)
// becomes F4 01 00 00.
Request& Request::u16(uint32_t v) { return u8(v).u8(v >> 8); }

Request& Request::u32(uint32_t v) { return u16(v).u16(v >> 16); }

Request& Request::text(std::string_view s, bool endByte) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    if (endByte)
        bytes_.push_back(0);
    return *this;
}

Request& Request::bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
}

bool Reply::u16(std::size_t at, uint16_t& out) const {
    // Testing the offset first keeps the unsigned subtraction from wrapping. With 5 bytes
    // received, a read at 4 has 1 byte left and fails, leaving the output untouched.
    if (at > received_ || received_ - at < 2)
        return false;
    out = static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    return true;
}

bool Reply::u8(std::size_t at, uint8_t& out) const {
    if (at >= received_)
        return false;
    out = bytes_[at];
    return true;
}

bool Reply::u32(std::size_t at, uint32_t& out) const {
    if (at > received_ || received_ - at < 4)
        return false;
    const uint8_t* p = bytes_.data() + at;
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the
    // sign bit of an int.
    out = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return true;
}

bool Reply::text(std::size_t at, std::string& out) const {
    if (at > received_)
        return false;
    const auto* begin = reinterpret_cast<const char*>(bytes_.data()) + at;
    // The search stops at the received size, so a text without an end byte takes all the remaining
    // bytes.
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, received_ - at));
    out.assign(begin, end ? end : begin + (received_ - at));
    return true;
}

bool Reply::copyText(std::size_t at, char* out, std::size_t room) const {
    std::string s;
    if (!out || room == 0 || !text(at, s))
        return false;
    // One byte is kept for the terminator: with room 8, a text of 12 characters is cut to 7.
    const std::size_t n = std::min(s.size(), room - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return true;
}

CallFrame::CallFrame(DeviceConnection& c) : c_(c) { protocol().setOperate(c.link.load(), 0); }

// Request and reply share one buffer, so it is sized for the larger of the two. A negative
// capacity is set to 0 through the reference, so the caller then hands the library the same
// corrected value.
Reply CallFrame::holding(const Request& request, int& capacity) {
    Reply reply;
    capacity = std::max(capacity, 0);
    reply.bytes_.assign(std::max<std::size_t>(static_cast<std::size_t>(capacity), request.size()), 0);
    if (request.size())
        std::memcpy(reply.bytes_.data(), request.data(), request.size());
    return reply;
}

void CallFrame::settle(Reply& reply, int result, uint32_t word, int capacity, int linkStatus) {
    // A negative result means the exchange itself failed, so the word may still hold the command
    // and is not taken as a code.
    reply.code = result >= 0 ? (word & 0xFFFF) : 0;
    if (reply.ok()) {
        // The size never exceeds the capacity asked for, even where a longer request made the
        // buffer larger.
        reply.received_ = std::min(static_cast<std::size_t>(result), static_cast<std::size_t>(capacity));
    } else {
        reply.linkStatus = linkStatus;
        // The request bytes are not a reply.
        std::fill(reply.bytes_.begin(), reply.bytes_.end(), 0);
    }
}

Reply CallFrame::exchange(uint32_t command, const Request& request, int capacity, Timeout timeout) const {
    Reply reply = holding(request, capacity);
    uint32_t word = command;
    const int r = protocol().exchange(c_.link.load(), &word, reply.bytes_.data(), capacity,
                                      static_cast<int>(request.size()), timeout.resolve(c_));
    settle(reply, r, word, capacity, r);
    return reply;
}

Reply CallFrame::readData(uint32_t command, void* buffer, int capacity, int requestLength,
                          Timeout timeout) const {
    return readDataPacket(command, buffer, capacity, requestLength, c_.packetSize, timeout);
}

// The reply's own byte store stays empty because the data lies in the caller's buffer; read it
// there, not through the Reply getters.
Reply CallFrame::readDataPacket(uint32_t command, void* buffer, int capacity, int requestLength, int packetSize,
                                Timeout timeout) const {
    Reply reply;
    uint32_t word = command;
    const int r = protocol().readData(c_.link.load(), &word, buffer, capacity, requestLength, packetSize,
                                      timeout.resolve(c_));
    reply.code = r >= 0 ? (word & 0xFFFF) : 0;
    reply.linkStatus = reply.ok() ? 0 : protocol().connectStatus(c_.link.load());
    reply.received_ = reply.ok() ? static_cast<std::size_t>(r) : 0;
    return reply;
}

Reply CallFrame::readChunked(int kind, void* buffer, int capacity) const {
    Reply reply;
    // The word carries the capacity in and must come back as 0. No terminal code is returned here,
    // so kReplyOk stands for a complete read and 0 for anything else.
    int word = capacity;
    const int r = protocol().readChunked(c_.link.load(), kind, c_.packetSize, buffer, &word);
    const bool whole = r >= 0 && word == 0;
    reply.code = whole ? kReplyOk : 0;
    reply.linkStatus = whole ? 0 : protocol().connectStatus(c_.link.load());
    reply.received_ = whole ? static_cast<std::size_t>(r) : 0;
    return reply;
}

Reply CallFrame::readDataRaw(uint32_t command, const Request& request, int capacity, Timeout timeout) const {
    Reply reply = holding(request, capacity);
    uint32_t word = command;
    const int r = protocol().readDataRaw(c_.link.load(), &word, reply.bytes_.data(), capacity,
                                         static_cast<int>(request.size()), c_.packetSize, timeout.resolve(c_));
    // Worked out before settle so that the link status is asked for only after a failure.
    const bool ok = r >= 0 && (word & 0xFFFF) == kReplyOk;
    settle(reply, r, word, capacity, ok ? 0 : protocol().connectStatus(c_.link.load()));
    return reply;
}

Reply CallFrame::readPieces(uint32_t command, void* buffer, int capacity, int budgetMs) const {
    Reply reply;
    uint32_t word = command;
    // Starts at a value other than 0, so the read counts as whole only if the library reports that
    // nothing remains.
    int remaining = -1;
    const int r = protocol().readPieces(c_.link.load(), &word, buffer, 0, buffer, capacity, 1, budgetMs, &remaining);
    const bool whole = r >= 0 && (word & 0xFFFF) == kReplyOk && remaining == 0;
    // Codes other than 2000 are kept for the caller, so a refusal such as 4991 can still be told
    // from an incomplete read, which ends up as 0.
    reply.code = r >= 0 ? (word & 0xFFFF) : 0;
    if (!whole && reply.code == kReplyOk)
        reply.code = 0; // part of the data is no reply
    reply.linkStatus = whole ? 0 : protocol().connectStatus(c_.link.load());
    reply.received_ = whole ? static_cast<std::size_t>(r) : 0;
    return reply;
}

bool CallFrame::sendBlock(const void* data, int length, int ackTimeoutMs) const {
    return protocol().sendBlock(c_.link.load(), data, length, ackTimeoutMs) > 0;
}

Reply CallFrame::sendData(uint32_t command, const void* data, int length, const Request& parameters,
                          Timeout timeout) const {
    Reply reply;
    uint32_t word = command;
    const int r = protocol().sendData(c_.link.load(), &word, data, length, parameters.data(),
                                      static_cast<int>(parameters.size()), timeout.resolve(c_));
    // Success here is a result of exactly 0, unlike the reads, where the result is a byte count. A
    // 2000 that comes with any other result is turned into 0, and that result becomes the link
    // status.
    reply.code = word & 0xFFFF;
    if (r != 0 && reply.ok())
        reply.code = 0;
    reply.linkStatus = reply.ok() ? 0 : r;
    return reply;
}

// The reply bytes are dropped, so this suits commands whose reply code is the whole answer. With a
// null or closed handle no exchange is made.
int DeviceCommand(void* handle, uint32_t command, const Request& request, int capacity, Timeout timeout) {
    return WithDevice(handle, [&](const CallFrame& f) {
        return ReplyResult(f.exchange(command, request, capacity, timeout));
    });
}

} // namespace tarkoem
