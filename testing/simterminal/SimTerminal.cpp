/*
 * Answers a terminal protocol on a loopback address from in-memory state, with one thread for UDP,
 * one for accepting and one for each TCP connection. A carrier hands a whole message to
 * handleMessage, which logs it, finds or opens the session, lets dispatch work out a reply and
 * passes that through shape, where faults turn it into a list of sends. State, sessions, faults
 * and the log share one mutex, held while a message is handled and released before anything is
 * sent or slept on. The last reply of a session is kept, so that a repeated request is answered
 * without being carried out twice.
 */
#include "SimTerminal.h"

#include "SimHandlers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace velora::simterminal {

namespace {

// Upper bound on the size an upload may announce. kPrepareUpload allocates that size at once, so
// without it four request bytes could demand almost 4 GiB.
constexpr std::size_t kMaxStaged = 128u << 20;
constexpr int kInProgressEveryMs = 100;

// Steady clock, so log times are good for differences but are not dates.
int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

sockaddr_in loopbackAddress(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        (ntohl(a.sin_addr.s_addr) >> 24) != 127)
        throw std::invalid_argument("simulated terminals live on 127.0.0.0/8 only: " + address);
    return a;
}

// Returns a descriptor the caller must close, or -1 with nothing left open. Port 0 lets the kernel
// choose, and portOf reads the choice back.
int bindSocket(int type, const sockaddr_in& a) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    // Lets a listening port be taken again while old connections linger. It is left off for UDP,
    // where Linux would let two such sockets share a port and a clash would go unnoticed.
    if (type == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 64) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Loops because a stream send may take only part of the data. MSG_NOSIGNAL turns a closed peer
// into an error return instead of a SIGPIPE that would end the process; a send timeout also ends
// in false.
bool sendAll(int fd, const uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// The TCP frame of `message` without copying the message into it: the
// header and the message leave in one call, the rest as it goes.
bool sendFrame(int fd, const Bytes& message) {
    // The header of an empty frame is reused and its length field, bytes 4 to 7, filled in low
    // byte first: a 300-byte message gives 2C 01 00 00.
    Bytes head = tcpFrame({});
    const uint32_t length = static_cast<uint32_t>(message.size());
    for (int i = 0; i < 4; ++i)
        head[4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    iovec parts[2] = {{head.data(), head.size()}, {const_cast<uint8_t*>(message.data()), message.size()}};
    std::size_t sent = 0;
    const std::size_t total = head.size() + message.size();
    while (sent < total) {
        msghdr m{};
        iovec left[2];
        int count = 0;
        // Rebuilds the list of unsent parts after a partial send. With an 8-byte head and 20 bytes
        // sent, the head is passed over and the message resumes at its byte 12. An empty message
        // drops out of the list here as well.
        std::size_t skip = sent;
        for (const iovec& p : parts) {
            if (skip >= p.iov_len) {
                skip -= p.iov_len;
                continue;
            }
            left[count++] = {static_cast<uint8_t*>(p.iov_base) + skip, p.iov_len - skip};
            skip = 0;
        }
        m.msg_iov = left;
        m.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t r = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

std::size_t carrierLimit(Carrier carrier) {
    switch (carrier) {
    case Carrier::Udp:
        return kUdpLimit;
    case Carrier::Tcp:
        return kTcpLimit;
    case Carrier::Serial:
        return kSerialLimit;
    case Carrier::UsbDisk:
        return kUsbDiskLimit;
    }
    // Reached only for a value outside the enum.
    return kUdpLimit;
}

// Looks at the current option, not the profile, so setOption can change the answer of a running
// instance. A missing option counts as no.
bool TerminalState::va3750Class() const {
    auto it = options.find("~Platform");
    return it != options.end() && (it->second.find("VA3750") != std::string::npos ||
                                   it->second.find("3750VUVU") != std::string::npos);
}

// The buffer belongs to the connection's own thread. That thread sets `ended` as its last act, so
// whoever sees it true can join with hardly any wait.
struct Terminal::Connection {
    int fd = -1; // shut down when the connection ends, closed once its thread is joined
    Bytes buffer;
    std::thread thread;
    std::atomic<bool> ended{false};
};

Terminal::Terminal(Options options) : options_(std::move(options)) {
    // The first session id falls between 0x100 and 0x70FF, depending on the clock.
    nextSession_ = static_cast<uint16_t>(0x100 + (wallMs() % 0x7000));
    const Profile& p = options_.profile;
    state_.firmware = p.firmware;
    state_.key = p.key;
    state_.pinWidth = p.pinWidth;
    state_.receiveBufferLength = p.receiveBufferLength;
    auto put = [this](const char* name, const std::string& value) {
        if (!value.empty())
            state_.options[name] = value;
    };
    state_.options["~SerialNumber"] = p.serialNumber;
    put("~DeviceName", p.productCode);
    put("~Platform", p.platform);
    put("~OS", p.os);
    put("~ExtendFmt", p.extendFmt);
    put("ExtendOPLog", p.extendOpLog);
    put("~TarkoFPVersion", p.fpVersion);
    put("TarkoFaceVersion", p.faceVersion);
    // A text copy for option reads. Connects are checked against state_.key, which setOption does
    // not touch.
    state_.options["COMKey"] = std::to_string(p.key);
    state_.options["IPAddress"] = options_.address;
    state_.options["DeviceID"] = "1";
    state_.records.userRecordSize = p.userRecordSize;
    state_.bulk.flash = makeFlash({0, 4, 0xFF, 1, 12, 2});
    state_.records.tft = p.platform.find("TFT") != std::string::npos;
    state_.records.newerFirmware = p.newerFirmware;
    // Compares the first eight characters as text: "Ver 6.60" itself qualifies, "Ver 6.21" does
    // not.
    state_.records.wideKeys = p.firmware.compare(0, 8, "Ver 6.60") >= 0;
    installCommands();

    // One port for both carriers; with port 0, retry until a free port is free
    // for both.
    const bool network = options_.udp || options_.tcp;
    // port_ stays 0 until every wanted carrier is bound. If UDP is given 40001 and TCP then finds
    // 40001 taken, both are closed and the next round asks for a new number.
    for (int attempt = 0; network && attempt < 50 && port_ == 0; ++attempt) {
        uint16_t port = options_.port;
        int udp = -1, tcp = -1;
        if (options_.udp) {
            udp = bindSocket(SOCK_DGRAM, loopbackAddress(options_.address, port));
            if (udp >= 0)
                port = portOf(udp);
        }
        if (options_.tcp && (!options_.udp || udp >= 0)) {
            tcp = bindSocket(SOCK_STREAM, loopbackAddress(options_.address, port));
            if (tcp >= 0)
                port = portOf(tcp);
        }
        if ((options_.udp && udp < 0) || (options_.tcp && tcp < 0)) {
            if (udp >= 0)
                ::close(udp);
            if (tcp >= 0)
                ::close(tcp);
            // A fixed port gets one try, since asking again would name the same port.
            if (options_.port != 0)
                break;
            continue;
        }
        udpFd_ = udp;
        listenFd_ = tcp;
        port_ = port;
    }
    if (network && port_ == 0)
        throw std::runtime_error("cannot bind " + options_.address + ":" +
                                 std::to_string(options_.port));
    // A second source port for replies that must seem to come from elsewhere. If it cannot be
    // bound it stays -1 and emitUdp uses the main socket.
    if (options_.udp)
        otherUdpFd_ = bindSocket(SOCK_DGRAM, loopbackAddress(options_.address, 0));
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // Threads start last, because they use the commands, state and sockets set up above. This one
    // runs even without a network and then waits on the pipe alone, so the destructor can join it
    // unconditionally.
    thread_ = std::thread([this] { run(); });
    if (udpFd_ >= 0)
        udpThread_ = std::thread([this] {
            while (serveUdp()) {
            }
        });
}

Terminal::~Terminal() {
    // Set before any thread is woken, so that each one sees it on waking and does not go back to
    // waiting.
    stopping_.store(true);
    if (udpThread_.joinable()) {
        ::shutdown(udpFd_, SHUT_RDWR); // wakes the receive, even on a socket without a peer
        udpThread_.join();
    }
    // The byte is never read; its presence makes poll in run() return.
    const char stop = 's';
    [[maybe_unused]] ssize_t w = ::write(wakePipe_[1], &stop, 1);
    // Must come before the walk over connections_, because the run() thread adds to and removes
    // from that vector without a lock.
    thread_.join();
    for (auto& c : connections_) {
        ::shutdown(c->fd, SHUT_RDWR);
        c->thread.join();
        ::close(c->fd);
    }
    // Closed only after all threads are joined; a number closed earlier could be reused while a
    // thread still works with it.
    for (int fd : {udpFd_, otherUdpFd_, listenFd_, wakePipe_[0], wakePipe_[1]})
        if (fd >= 0)
            ::close(fd);
}

// Handlers run with this non-recursive mutex held, so a handler must work through its Context and
// not call this or another locking method, which would deadlock.
void Terminal::setHandler(uint16_t command, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[command] = std::move(handler);
}

// An absent option and an empty one both give an empty string.
std::string Terminal::option(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = state_.options.find(name);
    return it == state_.options.end() ? std::string() : it->second;
}

void Terminal::setOption(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    state_.options[name] = value;
}

uint32_t Terminal::key() {
    std::lock_guard lock(mutex_);
    return state_.key;
}

// `kind` is the first byte of the requests to answer, or -1 for any. Replacing data is fine during
// a transfer: a session reading the old block holds its own reference to it.
void Terminal::serveData(uint16_t command, int kind, Bytes data) {
    std::lock_guard lock(mutex_);
    state_.data[{command, kind}] = std::make_shared<const Bytes>(std::move(data));
}

void Terminal::serveChunked(uint32_t kind, Bytes data) {
    std::lock_guard lock(mutex_);
    state_.chunked[kind] = std::make_shared<const Bytes>(std::move(data));
}

std::vector<Applied> Terminal::applied() {
    std::lock_guard lock(mutex_);
    return state_.applied;
}

// faults_ and faultCounts_ run in parallel by index and must change together. Counting starts at
// zero when the fault is added, so `nth` is relative to that moment.
void Terminal::addFault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
    faultCounts_.push_back(0);
}

void Terminal::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    faultCounts_.clear();
}

// Requests that still carry an old session id are then answered kBadSession until the client
// connects again.
void Terminal::forgetSessions() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

std::size_t Terminal::sessionCount() {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

std::vector<LogEntry> Terminal::log() {
    std::lock_guard lock(mutex_);
    return log_;
}

// logEntry appends at the end, so entries from this index on are the ones logged later.
std::size_t Terminal::mark() {
    std::lock_guard lock(mutex_);
    return log_.size();
}

// Counts what arrived, not what was carried out: repeats and messages with a bad checksum are
// logged as requests too.
int Terminal::count(uint16_t code, std::size_t since) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (std::size_t i = since; i < log_.size(); ++i)
        n += log_[i].kind == LogEntry::Request && log_[i].code == code;
    return n;
}

int Terminal::count(LogEntry::Kind kind, std::size_t since) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (std::size_t i = since; i < log_.size(); ++i)
        n += log_[i].kind == kind;
    return n;
}

// The caller must hold mutex_. The time is set here, which is why callers pass 0 for it.
void Terminal::logEntry(LogEntry entry) {
    entry.timeMs = wallMs();
    log_.push_back(std::move(entry));
}

// ---------------------------------------------------------------- messages

Terminal::Outcome Terminal::handleMessage(Carrier carrier, const uint8_t* msg, std::size_t n) {
    // Held through the handler as well, so requests from all carriers run one at a time. The
    // returned sends own or share their bytes and can be sent after the lock is gone.
    std::lock_guard lock(mutex_);
    const auto header = decodeHeader(msg, n);
    if (!header) {
        logEntry({LogEntry::Junk, 0, carrier, 0, 0, 0, n});
        return {};
    }
    LogEntry entry{LogEntry::Request, 0, carrier, header->session, header->sequence, header->code, n};
    // Keeps at most kLoggedRequestBytes of data, while `bytes` still records the full message
    // length.
    entry.data.assign(msg + kHeaderSize, msg + std::min(n, kHeaderSize + kLoggedRequestBytes));
    logEntry(std::move(entry));
    // Answers without a session of their own: they bypass shape, so no fault alters them, and they
    // are not kept for a repeat.
    auto direct = [&](uint16_t code) {
        Outcome out;
        out.sends.push_back({encodeMessage(code, header->session, header->sequence, {})});
        return out;
    };
    if (!checksumHolds(msg, n))
        return direct(kBadChecksum);

    const Request request{carrier, header->code, header->session, header->sequence,
                          Bytes(msg + kHeaderSize, msg + n)};
    // Handled ahead of the session lookup because no session exists yet. The data holds the key,
    // the wanted message size and a nonce, four bytes each; a field that is missing gets a
    // default.
    if (request.code == kConnect) {
        Session fresh;
        const std::size_t limit = carrierLimit(carrier);
        fresh.maxMessage = limit;
        // A client asking for 10 bytes gets 64, and one asking for more than the carrier moves
        // gets the carrier's limit.
        if (request.data.size() >= 8)
            fresh.maxMessage = std::clamp<std::size_t>(le32(request.data.data() + 4), 64, limit);
        const uint32_t offered = request.data.size() >= 4 ? le32(request.data.data()) : 0;
        const uint32_t nonce = request.data.size() >= 12 ? le32(request.data.data() + 8) : 0;
        // A connect whose reply was lost comes again with the same nonce and sequence and gets the
        // first session back instead of leaving it orphaned. Once that session has answered a
        // request with another sequence, the match no longer holds. A zero nonce never matches.
        for (auto& [id, known] : sessions_)
            if (nonce && known.connectNonce == nonce && known.lastSequence == request.sequence)
                return shape(request, known.lastReply, kOk, true);
        bool refuse = state_.key != 0 && offered != state_.key;
        // Each RefuseKey fault is counted even when the key was already wrong, so `nth` and
        // `every` keep step with the connects.
        for (std::size_t i = 0; i < faults_.size(); ++i)
            if (faults_[i].kind == FaultKind::RefuseKey && faultHolds(i, request.code))
                refuse = true;
        if (refuse)
            return direct(kKeyRefused);
        // The counter wraps from 65535 to 0, so 0 and ids still in use are passed over.
        do
            fresh.id = nextSession_++;
        while (fresh.id == 0 || sessions_.count(fresh.id));
        fresh.lastSequence = request.sequence;
        fresh.connectNonce = nonce;
        Session& s = sessions_[fresh.id] = std::move(fresh);
        s.lastReply = std::make_shared<Bytes>(encodeMessage(kOk, s.id, request.sequence, {}));
        return shape(request, s.lastReply, kOk);
    }

    auto it = sessions_.find(request.session);
    if (it == sessions_.end())
        return direct(kBadSession);
    Session& session = it->second;
    // Sequence 7 sent twice in a row runs once; the second gets the kept reply. Without this a
    // repeated kNextPiece would skip a piece. Only the latest sequence is remembered, and the
    // reply code is read back from the start of the kept message.
    if (request.sequence == session.lastSequence && session.lastReply && !session.lastReply->empty())
        return shape(request, session.lastReply, le16(session.lastReply->data()), true);

    Reply reply = dispatch(request, session);
    // What does not fit one message is announced and pulled piece by piece.
    // Shared data goes into the message straight from where it is kept.
    bool follows = false;
    const uint8_t* body = reply.data.data();
    std::size_t bodyLength = reply.data.size();
    if (reply.shared) {
        // A start beyond the end is pulled back to it and gives an empty body; the default length
        // of SIZE_MAX means up to the end.
        const std::size_t at = std::min(reply.sharedAt, reply.shared->size());
        bodyLength = std::min(reply.sharedLength, reply.shared->size() - at);
        body = reply.shared->data() + at;
        // With a limit of 1000 and an 8-byte header, 992 bytes of data fit and 993 do not. Pieces
        // from kNextPiece are cut to fit, so they never land here and replace the data being read.
        follows = kHeaderSize + bodyLength > session.maxMessage;
        if (follows)
            session.pending = bodyLength == reply.shared->size()
                                  ? std::move(reply.shared)
                                  : std::make_shared<const Bytes>(body, body + bodyLength);
    } else if (kHeaderSize + reply.data.size() > session.maxMessage) {
        follows = true;
        session.pending = std::make_shared<const Bytes>(std::move(reply.data));
    }
    // The reply becomes a four-byte total size, and the client pulls the data with kNextPiece.
    // `body` has to be set again because it still points at the long data.
    if (follows) {
        session.cursor = 0;
        reply.data.clear();
        appendLe32(reply.data, static_cast<uint32_t>(session.pending->size()));
        reply.code = kDataFollows;
        body = reply.data.data();
        bodyLength = reply.data.size();
    }
    session.lastSequence = request.sequence;
    // The kept reply's room serves again unless a send still holds it.
    if (!session.lastReply || session.lastReply.use_count() > 1)
        session.lastReply = std::make_shared<Bytes>();
    encodeMessageInto(*session.lastReply, reply.code, session.id, request.sequence, body, bodyLength);
    Outcome out = shape(request, session.lastReply, reply.code);
    // Erased only after shape, which may look up the session's limit, and after the last use of
    // `session`. A repeated disconnect is therefore answered kBadSession.
    if (session.endAfterReply)
        sessions_.erase(it);
    return out;
}

Reply Terminal::dispatch(const Request& request, Session& session) {
    // The command is not carried out at all, so even a disconnect leaves its session open. The
    // first fault that holds ends the search, and later ReplyCode faults do not count this
    // request.
    for (std::size_t i = 0; i < faults_.size(); ++i)
        if (faults_[i].kind == FaultKind::ReplyCode && faultHolds(i, request.code))
            return Reply{static_cast<uint16_t>(faults_[i].value), {}};
    bool handled = false;
    Reply r = protocolRequest(request, session, handled);
    if (handled)
        return r;
    // Data a test serves for this command (by its kind byte, or for any)
    // comes before the command's own handler.
    const int kind = request.data.empty() ? -1 : request.data[0];
    // Data for the exact first byte wins over data for any request.
    for (int k : {kind, -1}) {
        auto served = state_.data.find({request.code, k});
        if (served != state_.data.end())
            return Reply{kOk, {}, served->second};
    }
    auto h = handlers_.find(request.code);
    if (h != handlers_.end()) {
        Context context{request, state_, session};
        return h->second(context);
    }
    // Consulted last, so a handler for the same command hides the canned reply.
    auto canned = state_.canned.find(request.code);
    if (canned != state_.canned.end())
        return canned->second;
    return Reply{kUnknownCommand, {}};
}

Reply Terminal::protocolRequest(const Request& request, Session& session, bool& handled) {
    // Assumed true and taken back in the default case; a failed protocol request thus counts as
    // handled and does not fall through to the handlers. A plain `{}` is an empty kOk reply.
    handled = true;
    const Bytes& d = request.data;
    switch (request.code) {
    case kDisconnect:
        // Only a mark: handleMessage still needs the session to build and keep the reply.
        session.endAfterReply = true;
        return {};
    case kNextPiece: {
        if (!session.pending || d.size() < 2)
            return Reply{kFailed, {}};
        const Bytes& pending = *session.pending;
        const std::size_t room = session.maxMessage - kHeaderSize;
        // A wanted size of 0 means as much as fits. With 992 bytes of room, 2500 pending bytes
        // leave as 992, 992 and 516; after that each request gets an empty kOk.
        const std::size_t want = std::min<std::size_t>(le16(d.data()) ? le16(d.data()) : room, room);
        const std::size_t n = std::min(want, pending.size() - session.cursor);
        Reply r{kOk, {}, session.pending};
        r.sharedAt = session.cursor;
        r.sharedLength = n;
        // Moves on before the piece is sent. A lost piece is recovered by repeating its sequence,
        // not by moving back.
        session.cursor += n;
        return r;
    }
    case kFree:
        session.pending.reset();
        session.cursor = 0;
        return {};
    case kStartChunked: {
        // Data given to serveChunked comes before what chunkedRecords builds from the state. Fewer
        // than four request bytes, or no data, fails.
        auto it = d.size() >= 4 ? state_.chunked.find(le32(d.data())) : state_.chunked.end();
        SharedBytes data = it != state_.chunked.end() ? it->second
                           : d.size() >= 4              ? chunkedRecords(state_, le32(d.data()))
                                                        : nullptr;
        if (!data || data->empty())
            return Reply{kFailed, {}};
        return Reply{kOk, {}, data};
    }
    case kPrepareUpload: {
        if (d.size() < 4 || le32(d.data()) > kMaxStaged)
            return Reply{kFailed, {}};
        // Discards any earlier upload of the session; ranges that no chunk covers stay zero.
        session.staged.assign(le32(d.data()), 0);
        session.staging = true;
        return {};
    }
    case kUploadChunk: {
        if (!session.staging || d.size() < 4)
            return Reply{kFailed, {}};
        const std::size_t offset = le32(d.data()), n = d.size() - 4;
        // Compares against the room left, so no sum can overflow. With 100 bytes staged, 10 bytes
        // at offset 90 fit and 11 do not. A receive buffer length of 0 sets no limit on the chunk.
        if (offset > session.staged.size() || n > session.staged.size() - offset ||
            (state_.receiveBufferLength && n > state_.receiveBufferLength))
            return Reply{kFailed, {}};
        // Chunks may come in any order and overlap; the later one wins.
        std::copy(d.begin() + 4, d.end(), session.staged.begin() + static_cast<std::ptrdiff_t>(offset));
        return {};
    }
    default:
        handled = false;
        return {};
    }
}

// Counts one more reply that fault i may apply to, and says whether it does.
bool Terminal::faultHolds(std::size_t i, uint16_t requestCode) {
    const Fault& f = faults_[i];
    if (f.command >= 0 && f.command != requestCode)
        return false;
    // Requests for other commands do not advance the count. `nth` = 2 holds for the second match
    // only, `every` = 3 for the third, sixth and so on, and `nth` wins if both are set.
    const int c = ++faultCounts_[i];
    return f.nth ? c == f.nth : f.every ? c % f.every == 0 : true;
}

// Applies the faults that hold for this reply and lists what to send.
Terminal::Outcome Terminal::shape(const Request& request, const SharedBytes& kept, uint16_t replyCode,
                                  bool repeat) {
    Outcome out;
    const Bytes& reply = *kept;
    Send main;
    main.shared = kept;
    // A fault that changes the message works on a copy of its own.
    auto own = [&main]() -> Bytes& {
        if (main.shared) {
            main.owned = *main.shared;
            main.shared.reset();
        }
        return main.owned;
    };
    std::vector<Send> before, after;
    bool drop = false;
    for (std::size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        // These two kinds are counted where they act, in dispatch and at connect; counting them
        // here as well would advance them twice.
        if (f.kind == FaultKind::ReplyCode || f.kind == FaultKind::RefuseKey ||
            !faultHolds(i, request.code))
            continue;
        // Taken from the reply because a connect request does not yet carry the new session id.
        const uint16_t session = le16(reply.data() + 4), sequence = le16(reply.data() + 6);
        switch (f.kind) {
        case FaultKind::DropReply:
            // Holds back the main reply only; messages queued by other faults are still sent.
            drop = true;
            break;
        case FaultKind::Delay:
            main.sleepBeforeMs += f.value;
            break;
        case FaultKind::Duplicate:
            // Copies the kept reply, so changes other faults make to the main one do not show in
            // the duplicate.
            after.push_back(Send{reply});
            break;
        case FaultKind::StaleSequence: {
            Bytes stale = {'s', 't', 'a', 'l', 'e'};
            // Sequence 0 wraps to 65535.
            before.push_back({encodeMessage(replyCode, session, static_cast<uint16_t>(sequence - 1), stale)});
            break;
        }
        case FaultKind::SlowCommand:
            if (repeat)
                break; // the work is done; a repeat gets the kept reply at once
        {
            int last = 0; // time of the last "in progress", from the start
            // For a value of 250, "in progress" goes out at 0, 100 and 200 ms and the reply waits
            // the remaining 50. Each sleep is the gap since the previous message, not a time from
            // the start.
            for (int at = 0; at < f.value; at += kInProgressEveryMs) {
                before.push_back({encodeMessage(kInProgress, session, sequence, {}), at - last});
                last = at;
            }
            main.sleepBeforeMs += f.value - last;
        }
            break;
        case FaultKind::TcpCloseBefore:
            // Has no effect on other carriers. The command has already run, so its changes and the
            // kept reply remain.
            out.closeBefore = request.carrier == Carrier::Tcp;
            drop = drop || out.closeBefore;
            break;
        case FaultKind::TcpCloseAfter:
            out.closeAfter = request.carrier == Carrier::Tcp;
            break;
        case FaultKind::Pushes: {
            const Bytes event = {1, 0, 0, 0};
            before.push_back({encodeMessage(kPush, session, 0, event)});
            Send foreign{encodeMessage(kPush, session, 0, event)};
            foreign.otherPort = true;
            before.push_back(foreign);
            break;
        }
        case FaultKind::OtherPort:
            main.otherPort = true;
            break;
        case FaultKind::SplitTcpHeader:
            main.splitHeader = true;
            break;
        case FaultKind::WrongTcpHeader:
            main.wrongHeaderFirst = true;
            break;
        case FaultKind::OverlongReply: {
            auto it = sessions_.find(session);
            const std::size_t limit = it != sessions_.end() ? it->second.maxMessage : kUdpLimit;
            Bytes padded(reply.begin() + kHeaderSize, reply.end());
            // A limit of 1000 gives 1092 bytes of data and, with the header, a message 100 bytes
            // too long.
            padded.resize(limit + 100 - kHeaderSize, 0xEE);
            own() = encodeMessage(replyCode, session, sequence, padded);
            break;
        }
        case FaultKind::BadChecksum:
            own()[2] ^= 0x5A;
            break;
        default:
            break;
        }
    }
    out.sends = std::move(before);
    if (!drop)
        out.sends.push_back(std::move(main));
    out.sends.insert(out.sends.end(), after.begin(), after.end());
    return out;
}

// ---------------------------------------------------------------- carriers

void Terminal::run() {
    for (;;) {
        pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        // An interrupted poll leaves the events at zero, so both checks below pass and the loop
        // waits again.
        if (::poll(fds, listenFd_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (listenFd_ >= 0 && fds[1].revents)
            serveTcpAccept();
    }
}

bool Terminal::serveUdp() {
    // Larger than any UDP datagram over IPv4, so none is cut short. It can be reused for each call
    // because handleMessage copies what it keeps.
    static thread_local Bytes buffer(70000);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(udpFd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Checked before the result is used: a shut down socket returns 0, which would otherwise pass
    // for an empty datagram.
    if (stopping_.load())
        return false;
    if (n < 0) {
        // The pause keeps a lasting error from spinning the thread.
        if (errno != EINTR && errno != ECONNREFUSED) // a refusal: an earlier peer went away
            sleepMs(1);
        return true;
    }
    const Outcome out = handleMessage(Carrier::Udp, buffer.data(), static_cast<std::size_t>(n));
    emitUdp(out, &from);
    return true;
}

void Terminal::emitUdp(const Outcome& out, const void* peer) {
    for (const Send& s : out.sends) {
        // Sleeps on the only UDP thread, so a delayed reply also holds up the datagrams behind it.
        sleepMs(s.sleepBeforeMs);
        const int fd = s.otherPort && otherUdpFd_ >= 0 ? otherUdpFd_ : udpFd_;
        ::sendto(fd, s.bytes().data(), s.bytes().size(), 0, static_cast<const sockaddr*>(peer),
                 sizeof(sockaddr_in));
    }
}

void Terminal::serveTcpAccept() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const timeval bound{5, 0}; // a client that stops reading cannot hold us
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    // Sends small writes at once, so a short reply or the first part of a split header is not held
    // back to be merged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Connections that ended go first (only this thread adds or removes).
    std::erase_if(connections_, [](std::unique_ptr<Connection>& c) {
        if (!c->ended.load())
            return false;
        c->thread.join();
        ::close(c->fd);
        return true;
    });
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    {
        // Logged before the thread starts, so the accept precedes the connection's requests in the
        // log.
        std::lock_guard lock(mutex_);
        logEntry({LogEntry::Accept, 0, Carrier::Tcp, 0, 0, 0, 0});
    }
    // The object lives on the heap, so this reference stays valid when the vector grows or moves
    // its pointers.
    Connection& served = *c;
    connections_.push_back(std::move(c));
    served.thread = std::thread([this, &served] {
        while (!stopping_.load() && serveTcpConnection(served)) {
        }
        ::shutdown(served.fd, SHUT_RDWR);
        {
            std::lock_guard lock(mutex_);
            logEntry({LogEntry::Disconnect, 0, Carrier::Tcp, 0, 0, 0, 0});
        }
        served.ended.store(true);
    });
}

// Reads what arrived and answers every whole frame; false: drop the connection.
bool Terminal::serveTcpConnection(Connection& c) {
    uint8_t chunk[65536];
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno != EINTR))
        return false;
    if (n > 0)
        c.buffer.insert(c.buffer.end(), chunk, chunk + n);
    // One receive may bring several frames or part of one; an incomplete rest stays in the buffer
    // for the next call.
    while (c.buffer.size() >= kHeaderSize) {
        const uint8_t* h = c.buffer.data();
        const uint32_t length = le32(h + 4);
        // A stream offers no place to pick up again after a bad header, so the connection is
        // dropped. The length limit also keeps a wrong length from making the buffer grow without
        // end.
        if (h[0] != 0x50 || h[1] != 0x50 || h[2] != 0x82 || h[3] != 0x7D || length > kTcpLimit) {
            std::lock_guard lock(mutex_);
            logEntry({LogEntry::Junk, 0, Carrier::Tcp, 0, 0, 0, c.buffer.size()});
            return false;
        }
        if (c.buffer.size() < kHeaderSize + length)
            break;
        // Copied out before the erase, which shifts the buffer and leaves `h` unusable.
        const Bytes message(c.buffer.begin() + kHeaderSize, c.buffer.begin() + kHeaderSize + length);
        c.buffer.erase(c.buffer.begin(), c.buffer.begin() + kHeaderSize + length);
        const Outcome out = handleMessage(Carrier::Tcp, message.data(), message.size());
        // The order matters: closeBefore skips every send, "in progress" messages included, while
        // closeAfter is looked at once they are out.
        if (out.closeBefore || !emitTcp(c, out) || out.closeAfter)
            return false;
    }
    return true;
}

bool Terminal::emitTcp(Connection& c, const Outcome& out) {
    for (const Send& s : out.sends) {
        if (s.otherPort)
            continue; // a stream has no other port
        sleepMs(s.sleepBeforeMs);
        if (s.wrongHeaderFirst) {
            const uint8_t junk[kHeaderSize] = {'Q', 'Q', 0x82, 0x7D, 0, 0, 0, 0};
            if (!sendAll(c.fd, junk, sizeof junk))
                return false;
        }
        if (s.splitHeader) {
            const Bytes frame = tcpFrame(s.bytes());
            if (!sendAll(c.fd, frame.data(), 3))
                return false;
            // Without the pause the receiver could get both parts in one read and never see a
            // split header.
            sleepMs(50);
            if (!sendAll(c.fd, frame.data() + 3, frame.size() - 3))
                return false;
        } else if (!sendFrame(c.fd, s.bytes())) {
            return false;
        }
    }
    return true;
}

} // namespace velora::simterminal
