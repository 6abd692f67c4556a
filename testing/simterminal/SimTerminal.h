#pragma once
// A simulated terminal on a loopback address: answers the terminal protocol
// over UDP and TCP on one port, keeps its own identity, options, clock and
// staged data, logs every request, and injects faults on demand. Several
// instances live in one process, each on its own address or port.
//
// Extending it: one request message in, one Reply out. Commands are a table
// (setHandler); a handler sees the request and the instance's state under the
// instance lock. Carriers other than UDP and TCP only need to hand whole
// messages to `handleMessage` and send what it returns: the serial line
// (SimSerial.h) and the USB disk (SimUsbDisk.h) do so.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimBulk.h"
#include "SimRecords.h"
#include "SimWire.h"

namespace velora::simterminal {

enum class Carrier { Udp, Tcp, Serial, UsbDisk };

// The largest message a carrier moves, header included.
std::size_t carrierLimit(Carrier carrier);

// Identity and capabilities. Each field becomes the option of the same
// meaning; an empty text means the option is absent (reads answer 2001),
// except the serial number, which is answered even when empty.
struct Profile {
    std::string serialNumber = "SIM0000001";
    std::string productCode = "SIM-TERMINAL"; // option "~DeviceName"
    std::string firmware = "Ver 6.60 Apr 12 2010";
    std::string platform;    // "~Platform"
    std::string os;          // "~OS": empty = hidden values arrive scrambled
    std::string extendFmt;   // "~ExtendFmt"
    std::string extendOpLog; // "ExtendOPLog"
    std::string fpVersion;   // "~TarkoFPVersion"
    std::string faceVersion; // "TarkoFaceVersion"
    int pinWidth = 5;        // < 0: command 69 is unknown
    uint32_t key = 0;        // communication key checked at connect (0: none)
    uint32_t receiveBufferLength = 0; // largest upload chunk taken; 0: any
    int userRecordSize = 28;  // 16 (below "Ver 5.04"), 28, or 72 (text-ID)
    bool newerFirmware = false; // above "Ver 6.18 20070807" and not TFT: 18-byte events

    // Ready-made profiles of the terminal families the desktop meets.
    static Profile plain();          // "Ver 5.03 ...", no platform
    static Profile blackAndWhite();  // "Ver 6.21 Nov 19 2008"
    static Profile tft();            // "Ver 6.60 ...", "~Platform" with TFT
    static Profile va3750();         // VA3750 platform, 512-byte receive buffer
    static Profile vuvu3750();       // 3750VUVU platform, 4000-byte receive buffer
    static Profile tarkomm();        // "TARKOMM" platform with face support
    static Profile textId();         // TFT with 72-byte (text-ID) users
};

using SharedBytes = std::shared_ptr<const Bytes>;

struct Reply {
    uint16_t code = kOk;
    Bytes data;
    SharedBytes shared; // large data served without a copy (takes precedence)
    // Only this part of `shared` (a piece pulled from a longer reply).
    std::size_t sharedAt = 0;
    std::size_t sharedLength = SIZE_MAX;

    Reply() = default;
    Reply(uint16_t replyCode, Bytes replyData = {}, SharedBytes sharedData = {})
        : code(replyCode), data(std::move(replyData)), shared(std::move(sharedData)) {}
};

struct Request {
    Carrier carrier;
    uint16_t code;
    uint16_t session;
    uint16_t sequence;
    Bytes data;
};

enum class Power { On, Off, Sleeping, Suspended, Rebooting };

struct Applied { // staged data a command put into effect
    uint16_t command;
    Bytes parameters;
    Bytes data;
};

struct TerminalState {
    std::map<std::string, std::string> options;
    std::string firmware;
    uint32_t key = 0;
    int pinWidth = 5;
    uint32_t receiveBufferLength = 0;
    bool enabled = true;
    uint32_t disableValue = 0;
    Power power = Power::On;
    bool clockShown = true;
    uint32_t eventMask = 0;
    int64_t clockOffsetSeconds = 0;
    std::vector<std::string> lcd; // texts written, in order; cleared by 67
    std::vector<Bytes> sounds;    // requests of 1017 and 1020
    uint32_t deviceStatus = 0;
    std::vector<uint32_t> statusWords = std::vector<uint32_t>(26, 0); // reply words of command 50
    // Command 50 answers the counts of what the terminal holds (users,
    // fingerprints, logs...) and what is left of the capacities in
    // statusWords, instead of statusWords as they stand.
    bool countsFromRecords = false;
    std::vector<Applied> applied;
    // Data a test serves, before any handler of the command: (command,
    // first request byte) or (command, -1) for any request; chunked kinds.
    std::map<std::pair<uint16_t, int>, SharedBytes> data;
    std::map<uint32_t, SharedBytes> chunked;
    std::map<uint16_t, Reply> canned;
    RecordState records; // users, logs, door access (SimRecords.h)
    BulkState bulk;      // flash, files, applied uploads (SimBulk.h)
    TableDataState tableData;

    bool va3750Class() const;
};

// Data of one session (they survive reconnects: keyed by id).
struct Session {
    uint16_t id = 0;
    std::size_t maxMessage = kUdpLimit;
    SharedBytes pending; // data being read piece by piece
    std::size_t cursor = 0;
    Bytes staged;        // upload in progress or complete
    bool staging = false;
    uint16_t lastSequence = 0;
    std::shared_ptr<Bytes> lastReply; // whole message for a repeated sequence, shared with its sends
    bool endAfterReply = false;
    uint32_t connectNonce = 0; // a repeated connect gets this session again
};

struct Context {
    const Request& request;
    TerminalState& state;
    Session& session;
};
using Handler = std::function<Reply(Context&)>;

enum class FaultKind {
    DropReply,      // no reply
    Delay,          // reply after `value` ms
    Duplicate,      // reply twice
    StaleSequence,  // first a reply carrying the previous sequence
    ReplyCode,      // reply with code `value` (and no data)
    SlowCommand,    // "in progress" at once and every 100 ms for `value` ms, then the reply
    TcpCloseBefore, // drop the connection instead of replying (request done)
    TcpCloseAfter,  // reply, then drop the connection
    RefuseKey,      // connects are refused whatever the key
    Pushes,         // a 500 push from this port and one from another first
    OtherPort,      // reply from another UDP port
    SplitTcpHeader, // frame header sent in two parts 50 ms apart
    WrongTcpHeader, // eight bytes with wrong markers before the frame
    OverlongReply,  // reply padded past the session's largest message
    BadChecksum,    // reply with a corrupted checksum
};

// When it applies: to replies to `command` (-1: any), the nth of those
// (1-based), or every nth, or (neither given) all of them.
struct Fault {
    FaultKind kind;
    int nth = 0;
    int every = 0;
    int command = -1;
    int value = 0;
};

struct LogEntry {
    enum Kind { Request, Accept, Disconnect, Junk } kind;
    int64_t timeMs;
    Carrier carrier;
    uint16_t session = 0;
    uint16_t sequence = 0;
    uint16_t code = 0;
    std::size_t bytes = 0;
    Bytes data = {}; // a request's first kLoggedRequestBytes bytes of data
};

inline constexpr std::size_t kLoggedRequestBytes = 256;

struct Options {
    std::string address = "127.0.0.1"; // any address of 127.0.0.0/8
    uint16_t port = 0;                 // 0: a free port (UDP and TCP alike)
    bool udp = true;
    bool tcp = true; // neither: only the carriers attached to it serve
    Profile profile = Profile::tft();
};

class Terminal {
public:
    explicit Terminal(Options options = {});
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& address() const { return options_.address; }
    uint16_t port() const { return port_; }

    // Commands: replace or add one.
    void setHandler(uint16_t command, Handler handler);

    // State, read or changed under the instance lock.
    template <class F> auto withState(F f) {
        std::lock_guard lock(mutex_);
        return f(state_);
    }
    std::string option(const std::string& name);
    void setOption(const std::string& name, const std::string& value);
    uint32_t key();
    void serveData(uint16_t command, int kind, Bytes data);
    void serveChunked(uint32_t kind, Bytes data);
    std::vector<Applied> applied();

    // Faults.
    void addFault(Fault fault);
    void clearFaults();
    void forgetSessions();
    std::size_t sessionCount();

    // Request log.
    std::vector<LogEntry> log();
    std::size_t mark();                                   // position for `since`
    int count(uint16_t code, std::size_t since = 0);      // requests with that code
    int count(LogEntry::Kind kind, std::size_t since = 0);

    // One whole message in; the messages to send back (after faults), as a
    // carrier would. Public so other carriers can reuse it.
    // Read the message through bytes(): it is `shared` when it is the
    // session's kept reply (no copy), else `owned`.
    struct Send {
        Bytes owned;
        int sleepBeforeMs = 0;
        bool otherPort = false;
        bool splitHeader = false;
        bool wrongHeaderFirst = false;
        SharedBytes shared = {};
        const Bytes& bytes() const { return shared ? *shared : owned; }
    };
    struct Outcome {
        std::vector<Send> sends;
        bool closeBefore = false;
        bool closeAfter = false;
    };
    Outcome handleMessage(Carrier carrier, const uint8_t* msg, std::size_t n);

private:
    struct Connection;
    void run();
    // Datagrams are served on a thread of their own, waiting in the receive
    // itself (no poll a message); false once the socket is shut down.
    bool serveUdp();
    void serveTcpAccept();
    // Each TCP connection is served on a thread of its own, waiting in the
    // receive itself; false: the connection ends.
    bool serveTcpConnection(Connection& c);
    void emitUdp(const Outcome& out, const void* peer);
    bool emitTcp(Connection& c, const Outcome& out);
    Reply dispatch(const Request& request, Session& session);
    Reply protocolRequest(const Request& request, Session& session, bool& handled);
    bool faultHolds(std::size_t i, uint16_t requestCode);
    Outcome shape(const Request& request, const SharedBytes& reply, uint16_t replyCode, bool repeat = false);
    void logEntry(LogEntry entry);
    void installCommands();

    Options options_;
    uint16_t port_ = 0;
    int udpFd_ = -1, otherUdpFd_ = -1, listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::vector<std::unique_ptr<Connection>> connections_; // accepted by run(), ended on their threads

    std::mutex mutex_;
    TerminalState state_;
    std::map<uint16_t, Session> sessions_;
    uint16_t nextSession_;
    std::map<uint16_t, Handler> handlers_;
    std::vector<Fault> faults_;
    std::vector<int> faultCounts_;
    std::vector<LogEntry> log_;

    std::thread thread_;
    std::thread udpThread_;
    std::atomic<bool> stopping_{false};
};

} // namespace velora::simterminal
