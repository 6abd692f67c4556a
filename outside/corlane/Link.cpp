/*
 * Carries requests to one terminal and brings back the replies, one message at a time, over a
 * transport's function table. A link is opened by optionally dialling a modem and then agreeing on
 * a session; after that, calls and uploads go through exchange, which renews a forgotten session,
 * and transact, which sends, waits and filters. A reply announcing more data is pulled piece by
 * piece by collect. The send buffer, receive buffer, session and sequence number are shared by
 * these steps without a lock here, so calls on one link must not overlap. Only the cancel flag is
 * meant to be set meanwhile.
 */
#include "Link.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <thread>

#include "Message.h"
#include "common/Frames.h"

namespace velora::corlane {

namespace {

// Modem dialling and connecting each get this time in full, so an open can take about twice as
// long.
constexpr int kOpenTimeoutMs = 3000;
constexpr int kCloseTimeoutMs = 1000;
constexpr int kFreeTimeoutMs = 2000;
// Shorter time-outs still leave room for one round trip.
constexpr int kMinWaitMs = 100;
// Silence this long ends any message, whatever its time-out; a terminal busy
// for longer says so with "in progress".
constexpr int kMaxSilenceMs = 30000;
// Counted per request, over sending and reading together: the fourth report of a new connection
// gives the request up.
constexpr int kMaxReconnects = 3;
// Limits resends after silence or a bad checksum. Once reached, the request still listens until
// its deadline.
constexpr int kMaxSends = 8;
// Piece sizes below this mean "the link's default".
constexpr std::size_t kMinPiece = 512;

// The steady clock keeps waits unaffected by changes of the system time. A deadline passed to call
// is compared with this value, so it must come from the same clock.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An answered request: the status that goes with the terminal's code.
Outcome outcomeForCode(uint16_t code) {
    if (code == kReplyOk)
        return {kStatusOk, code, kErrNone};
    // The error stays kErrNone because the terminal did answer. Codes not known here also count as
    // failed.
    return {code == kUnknownCommand ? kStatusRefused : kStatusFailed, code, kErrNone};
}

} // namespace

// For requests that got no usable reply; callers handle Answered themselves, as the default would
// report it as lost.
Outcome Link::outcomeOf(Sent s) {
    switch (s) {
    case Sent::TooLarge:
        return {kStatusRefused, 0, kErrRefused};
    case Sent::Cancelled:
        return {kStatusCancelled, 0, kErrCancelled};
    default:
        return {kStatusLost, 0, kErrNoAnswer};
    }
}

std::shared_ptr<Link> Link::open(const char* transportFile, const OpenParameters& p, int& error) {
    std::shared_ptr<Transport> transport = Transport::load(transportFile);
    if (!transport) {
        error = kErrNoTransport;
        return nullptr;
    }
    return open(std::move(transport), p, error);
}

std::shared_ptr<Link> Link::open(std::shared_ptr<Transport> transport, const OpenParameters& p, int& error) {
    // From here on, every early return destroys the link, and its destructor closes a handle that
    // was opened.
    std::shared_ptr<Link> link(new (std::nothrow) Link);
    if (!link) {
        error = kErrNoMemory;
        return nullptr;
    }
    link->transport_ = std::move(transport);
    int extra = 0;
    link->handle_ = link->transport_->api().initEx(p.target.c_str(), p.a, p.b, &extra);
    if (!link->handle_) {
        error = kErrOpen;
        return nullptr;
    }
    // Sized once to the largest message; collect also uses this size to decide whether a piece
    // fits in place.
    link->rx_.resize(link->messageLimit());
    link->key_ = p.key;
    link->modem_ = p.modem;
    if (!link->modem_.empty() && link->transport_->kind().dialsModem && !link->dialModem(kOpenTimeoutMs)) {
        error = kErrNoAnswer;
        return nullptr;
    }
    // Setting the lowest bit keeps the nonce from being 0. It stays the same for every later
    // connect of this link.
    link->nonce_ = std::random_device{}() | 1u;
    error = link->connect(kOpenTimeoutMs);
    return error == kErrNone ? link : nullptr;
}

// Runs before transport_ is released, so the library is still loaded when its close function is
// called.
Link::~Link() {
    if (handle_)
        transport_->api().close(handle_);
}

// Sends the modem text with CR and waits for the modem's "CONNECT" line.
bool Link::dialModem(int timeoutMs) {
    const TransportApi& api = transport_->api();
    if (!api.sendToModem || !api.readFromModem)
        return false;
    const std::string command =
        modem_.substr(0, velora::transport::kModemSendLimit - 1) + "\r"; // what fits with its CR
    if (api.sendToModem(handle_, command.data(), static_cast<int>(command.size())) != static_cast<int>(command.size()))
        return false;
    // Text is gathered across reads because the word may arrive split, as "CON" and then "NECT".
    std::string heard;
    const int64_t deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline && !cancelled()) {
        char buf[128];
        // Slices of at most 300 ms let the loop look at the cancel flag; the 100 ms minimum can
        // run slightly past the deadline.
        const int wait = static_cast<int>(std::clamp<int64_t>(deadline - nowMs(), kMinWaitMs, 300));
        const int n = api.readFromModem(handle_, buf, sizeof buf, wait);
        if (n <= 0)
            continue;
        heard.append(buf, static_cast<std::size_t>(n));
        // The word counts only at the start of a line: "\r\nCONNECT 9600" matches at index 2,
        // while "NO CONNECT" does not.
        for (std::size_t at = 0; at < heard.size(); ++at)
            if ((at == 0 || heard[at - 1] == '\r' || heard[at - 1] == '\n') && heard.compare(at, 7, "CONNECT") == 0)
                return true;
        if (heard.size() > 4096)
            heard.erase(0, heard.size() - 64);
    }
    return false;
}

// Starts a new session, at the open and again when exchange finds the old one forgotten. It uses
// transact directly, since going through exchange could recurse.
int Link::connect(int timeoutMs) {
    uint8_t request[12];
    putLe32(request, key_);
    putLe32(request + 4, static_cast<uint32_t>(messageLimit()));
    putLe32(request + 8, nonce_);
    // The connect request goes out with session 0; accept skips the session comparison for its
    // reply.
    session_ = 0;
    Reply reply;
    switch (transact(kConnect, request, sizeof request, timeoutMs, reply)) {
    case Sent::Answered:
        break;
    case Sent::Cancelled:
        return kErrCancelled;
    default:
        return kErrNoAnswer;
    }
    if (reply.code == kKeyRefused)
        return kErrKeyRefused;
    if (reply.code != kReplyOk)
        return kErrNoAnswer;
    // The header can be read from rx_ because the request above gave no inbox of its own.
    session_ = readHeader(rx_.data()).session;
    return kErrNone;
}

// Uses transact rather than exchange, so a session the terminal already forgot is not opened anew
// just to end it. The local session is cleared whatever the answer, and a second call sends
// nothing.
void Link::disconnect() {
    Reply reply;
    if (session_)
        transact(kDisconnect, nullptr, 0, kCloseTimeoutMs, reply);
    session_ = 0;
}

void Link::cancel() {
    // The flag is set before the read is interrupted, so the woken transact finds it at its next
    // check. It stays set, and refuses further requests, until clearCancel.
    cancel_.store(1);
    transport_->api().terminalRead(handle_);
}

// Decides whether received bytes answer the outstanding request. The sequence check drops late
// duplicates: if request 7 was sent twice, its second reply is ignored while request 8 waits.
// Outside a connect even a bad-session reply must carry the session this request was sent with.
bool Link::accept(const uint8_t* m, std::size_t length, uint16_t sequence, bool connecting) const {
    if (length < kHeaderSize || !checksumValid(m, length))
        return false;
    if (length == tx_.size() && std::memcmp(m, tx_.data(), length) == 0)
        return false; // our own message echoed back
    const Header h = readHeader(m);
    if (h.code == kPush || h.sequence != sequence)
        return false;
    return connecting || h.session == session_;
}

// One request, one reply: resends on silence where the link allows it, or
// after the transport re-established the connection; skips whatever is not
// the reply to this request.
Link::Sent Link::transact(uint16_t code, const uint8_t* data, std::size_t length, int timeoutMs,
                          Reply& reply, const uint8_t* more, std::size_t moreLength, Inbox inbox) {
    if (!inbox.at)
        inbox = {rx_.data(), rx_.size()};
    const LinkKind& kind = transport_->kind();
    const TransportApi& api = transport_->api();
    if (kHeaderSize + length + moreLength > kind.messageLimit)
        return Sent::TooLarge;
    if (cancelled())
        return Sent::Cancelled;
    // Sequence 0 is skipped, so 65535 is followed by 1.
    if (++sequence_ == 0)
        sequence_ = 1;
    const uint16_t sequence = sequence_;
    // Built once; resends repeat the same bytes and sequence, so a reply to any of the sends is
    // accepted.
    buildMessage(tx_, code, session_, sequence, data, length, more, moreLength);

    const int window = std::clamp(timeoutMs, kMinWaitMs, kMaxSilenceMs);
    // A quarter of the window, held between 50 and 500 ms: 1000 ms gives 250, 3000 ms gives 500.
    // Links that do not resend on silence never use the value.
    const int resendEvery = kind.resendOnSilence ? std::clamp(window / 4, 50, 500) : INT_MAX;
    int64_t deadline = nowMs() + window;
    int64_t lastSend = 0;
    int sends = 0, reconnects = 0;
    // False when the link is lost.
    auto sendOnce = [&]() -> bool {
        for (;;) {
            ++sends;
            lastSend = nowMs();
            const int r = api.send(handle_, tx_.data(), static_cast<int>(tx_.size()));
            if (r == -309 && ++reconnects <= kMaxReconnects)
                continue; // a new connection: the message goes again
            // On links that resend, a failed send is treated like silence and tried again later;
            // on the others it loses the link.
            return r > 0 || (r != -309 && kind.resendOnSilence);
        }
    };
    if (!sendOnce())
        return Sent::NoAnswer;
    for (;;) {
        if (cancelled())
            return Sent::Cancelled;
        const int64_t now = nowMs();
        if (now >= deadline)
            return Sent::NoAnswer;
        int64_t until = deadline;
        if (kind.resendOnSilence)
            until = std::min<int64_t>(until, lastSend + resendEvery);
        // The read ends at the next resend time or the deadline, but is never shorter than the
        // transport's minimum, so it may overrun either.
        const int r = api.read(handle_, inbox.at, static_cast<int>(inbox.size),
                               static_cast<int>(std::max<int64_t>(kind.minReadMs, until - now)));
        if (cancelled())
            return Sent::Cancelled;
        if (r == -309) {
            if (++reconnects > kMaxReconnects || !sendOnce())
                return Sent::NoAnswer;
            continue;
        }
        if (r < 0) { // oversize message drained, or a socket error: wait on
            // The pause keeps errors that return at once from turning this loop into a busy one.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (r == 0) { // silence, or a read ended early by another link's stop
            if (kind.resendOnSilence && nowMs() >= lastSend + resendEvery && sends < kMaxSends &&
                !sendOnce())
                return Sent::NoAnswer;
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(r);
        if (!accept(inbox.at, n, sequence, code == kConnect))
            continue;
        const Header h = readHeader(inbox.at);
        if (h.code == kInProgress) { // the terminal has it: wait afresh, no resend
            // The window restarts with each such message, so a terminal that keeps reporting
            // progress can hold the request longer than timeoutMs.
            deadline = nowMs() + window;
            lastSend = nowMs();
            continue;
        }
        if (h.code == kBadChecksum) {
            if (sends < kMaxSends && !sendOnce())
                return Sent::NoAnswer;
            continue;
        }
        // The reply points into the inbox and holds only until that buffer is used again.
        reply = Reply{h.code, inbox.at + kHeaderSize, n - kHeaderSize};
        return Sent::Answered;
    }
}

// A request whose session the terminal forgot gets a new session and goes
// once more.
Link::Sent Link::exchange(uint16_t code, const uint8_t* data, std::size_t length, int timeoutMs,
                          Reply& reply, const uint8_t* more, std::size_t moreLength, Inbox inbox) {
    // The request, the connect and the repeat each get the full timeoutMs. A second bad-session
    // reply is handed to the caller as it is.
    Sent s = transact(code, data, length, timeoutMs, reply, more, moreLength, inbox);
    if (s != Sent::Answered || reply.code != kBadSession)
        return s;
    const int e = connect(timeoutMs);
    if (e == kErrCancelled)
        return Sent::Cancelled;
    if (e != kErrNone)
        return Sent::NoAnswer;
    return transact(code, data, length, timeoutMs, reply, more, moreLength, inbox);
}

std::size_t Link::pieceFor(std::size_t asked) const {
    // The size travels in 16 bits, hence the cap. With 1024-byte messages, asking 600 gives 600,
    // while 0 or 5000 gives 1016.
    const std::size_t most = std::min<std::size_t>(messageLimit() - kHeaderSize, 0xFFFF);
    return asked >= kMinPiece ? std::min(asked, most) : most;
}

// The result is ignored: data already placed stays good even if this request fails.
void Link::freeData(int timeoutMs) {
    Reply reply;
    exchange(kFree, nullptr, 0, std::min(timeoutMs, kFreeTimeoutMs), reply);
}

Outcome Link::call(uint16_t command, const uint8_t* request, std::size_t requestLength,
                   uint8_t* out, std::size_t room, bool cutToRoom, int timeoutMs,
                   std::size_t& placed, std::size_t pieceSize, int64_t deadline) {
    // Reset first, so a failed call leaves no counts from an earlier one.
    placed = 0;
    lastTotal_ = 0;
    Reply first;
    const Sent s = exchange(command, request, requestLength, timeoutMs, first);
    if (s != Sent::Answered)
        return outcomeOf(s);
    return collect(first, out, room, cutToRoom, timeoutMs, placed, pieceSize, deadline);
}

// Takes either the inline reply or the announced total and its pieces. For example, with 1024-byte
// messages, a total of 5000 and room for 3000 with cutting allowed, pieces of 1016 bring received
// to 1016, 2032 and 3048. The second lands in place; the third goes through rx_ and only 968 bytes
// are copied, so placed ends at 3000.
Outcome Link::collect(Reply first, uint8_t* out, std::size_t room, bool cutToRoom, int timeoutMs,
                      std::size_t& placed, std::size_t pieceSize, int64_t deadline) {
    if (first.code != kDataFollows) { // the whole reply came inline
        if (first.length > room && !cutToRoom)
            return {kStatusRefused, 0, kErrRefused};
        placed = std::min(first.length, room);
        if (placed)
            std::memcpy(out, first.data, placed);
        return outcomeForCode(first.code);
    }
    if (first.length < 4)
        return {kStatusLost, 0, kErrNoAnswer};
    // Read before the next exchange, which overwrites the buffer first.data points into.
    const std::size_t total = getLe32(first.data);
    lastTotal_ = total;
    std::size_t want = total;
    if (total > room) {
        if (!cutToRoom) { // never a cut table reported whole
            freeData(timeoutMs);
            return {kStatusRefused, 0, kErrRefused};
        }
        want = room;
    }
    uint8_t request[2];
    // The request names a size but no offset, so pieces must be taken strictly in order.
    putLe16(request, static_cast<uint16_t>(pieceFor(pieceSize)));
    std::size_t received = 0;
    while (received < want) {
        int pieceTimeout = timeoutMs;
        // A deadline of 0 means none. It limits the pieces, not the first request, and transact
        // still waits at least kMinWaitMs.
        if (deadline) {
            const int64_t left = deadline - nowMs();
            if (left <= 0)
                return {kStatusLost, 0, kErrNoAnswer};
            pieceTimeout = static_cast<int>(std::min<int64_t>(pieceTimeout, left));
        }
        // While a message of the link's largest size fits what is left, the
        // piece is received in place: its header lands on the 8 bytes before
        // (kept aside and put back), its data where it belongs.
        Inbox inbox;
        uint8_t kept[kHeaderSize];
        const std::size_t largest = rx_.size();
        if (received >= kHeaderSize && want - received >= largest - kHeaderSize) {
            inbox = {out + received - kHeaderSize, largest};
            std::memcpy(kept, inbox.at, kHeaderSize);
        }
        Reply piece;
        const Sent s = exchange(kNextPiece, request, sizeof request, pieceTimeout, piece, nullptr, 0, inbox);
        // Put back before any result is checked, because a failed exchange may have overwritten
        // these bytes too.
        if (inbox.at)
            std::memcpy(inbox.at, kept, kHeaderSize);
        if (s != Sent::Answered)
            return outcomeOf(s);
        if (piece.code != kReplyOk)
            return outcomeForCode(piece.code);
        if (piece.length == 0 || piece.length > total - received)
            return {kStatusLost, 0, kErrNoAnswer}; // the terminal lost its place
        const std::size_t n = std::min(piece.length, want - received);
        if (piece.data != out + received)
            std::memcpy(out + received, piece.data, n);
        received += piece.length;
        // Updated per piece, so after a later failure it still tells how much of the start of out
        // is filled.
        placed = std::min(received, want);
    }
    freeData(timeoutMs);
    return {kStatusOk, kReplyOk, kErrNone};
}

// Announces the length, then sends chunks that each carry their offset and wait for kReplyOk. A
// length of 0 sends only the announcement.
Outcome Link::upload(const uint8_t* data, std::size_t length, int ackTimeoutMs) {
    uint8_t word[4];
    putLe32(word, static_cast<uint32_t>(length));
    Reply reply;
    Sent s = exchange(kPrepareUpload, word, sizeof word, ackTimeoutMs, reply);
    if (s != Sent::Answered)
        return outcomeOf(s);
    if (reply.code != kReplyOk)
        return outcomeForCode(reply.code);
    // Room is left for the header and the 4-byte offset: 1024-byte messages give chunks of 1012,
    // so 2500 bytes go at offsets 0, 1012 and 2024. A positive buffer length can only make chunks
    // smaller.
    std::size_t chunk = messageLimit() - kHeaderSize - sizeof word;
    if (const int bufferLength = bufferLength_.load(); bufferLength > 0)
        chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(bufferLength));
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t n = std::min(chunk, length - offset);
        putLe32(word, static_cast<uint32_t>(offset));
        s = exchange(kUploadChunk, word, sizeof word, ackTimeoutMs, reply, data + offset, n);
        if (s != Sent::Answered)
            return outcomeOf(s);
        if (reply.code != kReplyOk)
            return outcomeForCode(reply.code);
        offset += n;
    }
    return {kStatusOk, kReplyOk, kErrNone};
}

} // namespace velora::corlane
