#pragma once
// Shared pieces of the SDK's tests: a simulated terminal with a connection
// open to it, the terminal's request log, and a recording protocol table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceConnection.h"
#include "Protocol.h"
#include "SimTerminal.h"
#include "tarkoemsdk.h"

namespace sdk_test {

namespace sim = velora::simterminal;
using sim::Bytes;

inline sim::Options optionsFor(sim::Profile profile) {
    sim::Options o;
    o.profile = std::move(profile);
    return o;
}

// A terminal and one connection to it (UDP through Q_Connect_NET, or TCP
// through Q_Connect_NETEX).
struct Connected {
    std::unique_ptr<sim::Terminal> sim;
    void* h = nullptr;

    explicit Connected(sim::Profile profile = sim::Profile::tft(), bool tcp = false)
        : sim(std::make_unique<sim::Terminal>(optionsFor(std::move(profile)))) {
        h = tcp ? Q_Connect_NETEX(sim->address().c_str(), sim->port(), 0, 0, 0)
                : Q_Connect_NET(sim->address().c_str(), sim->port(), 0, 0, 0);
    }
    ~Connected() {
        if (h)
            Q_Close(h);
    }
    Connected(const Connected&) = delete;
    Connected& operator=(const Connected&) = delete;

    tarkoem::DeviceConnection& connection() const { return *static_cast<tarkoem::DeviceConnection*>(h); }
};

// The terminal's user table replaced by `users`.
inline void putUsers(sim::Terminal& t, const std::vector<sim::SimUser>& users) {
    t.withState([&](sim::TerminalState& s) {
        sim::putUsers(s, users);
        return 0;
    });
}

// Requests of the log from `since` on with that code (each logged once,
// however often the protocol library had to send it).
inline std::vector<sim::LogEntry> requests(sim::Terminal& t, uint16_t code, std::size_t since = 0) {
    std::vector<sim::LogEntry> found;
    const auto log = t.log();
    for (std::size_t i = since; i < log.size(); ++i)
        if (log[i].kind == sim::LogEntry::Request && log[i].code == code &&
            (found.empty() || found.back().sequence != log[i].sequence))
            found.push_back(log[i]);
    return found;
}

// The data of the last request with that code; empty when none came.
inline Bytes lastRequest(sim::Terminal& t, uint16_t code, std::size_t since = 0) {
    const auto found = requests(t, code, since);
    return found.empty() ? Bytes() : found.back().data;
}

inline std::string textOf(const Bytes& b) {
    std::string s(b.begin(), b.end());
    const auto end = s.find('\0');
    return end == std::string::npos ? s : s.substr(0, end);
}

// Option names read (command 11) from `since` on, in order.
inline std::vector<std::string> optionReads(sim::Terminal& t, std::size_t since = 0) {
    std::vector<std::string> names;
    for (const auto& e : requests(t, 11, since))
        names.push_back(textOf(e.data));
    return names;
}

// What the connects hand to the protocol library, recorded by a table that
// forwards to the protocol library itself. Its opens go where they were
// asked to (Forward), fail without sending anything (Fail), or open a UDP
// link to a simulated terminal's port instead (redirectTo), so a serial or
// USB connect can be probed.
struct OpenCall {
    std::string transport, target;
    std::vector<int> ints;
    int last = 0;
    bool modemOpen = false;
    std::string modem;
};

class RecordingProtocol {
public:
    enum Opens { Forward, Fail };

    explicit RecordingProtocol(Opens opens = Forward) {
        RecordingProtocol::opens().clear();
        modes().clear();
        bufferLengths().clear();
        failOpens() = opens == Fail;
        redirectPort() = 0;
        api_ = tarkoem::corlaneProtocol();
        api_.open = &open;
        api_.openModem = &openModem;
        api_.setMode = &setMode;
        api_.setBufferLength = &setBufferLength;
        tarkoem::setProtocol(&api_);
    }
    ~RecordingProtocol() { tarkoem::setProtocol(nullptr); }
    RecordingProtocol(const RecordingProtocol&) = delete;
    RecordingProtocol& operator=(const RecordingProtocol&) = delete;

    // Opens become a UDP link to 127.0.0.1:port.
    void redirectTo(uint16_t port) { redirectPort() = port; }

    static std::vector<OpenCall>& opens() {
        static std::vector<OpenCall> v;
        return v;
    }
    static std::vector<std::pair<int, int>>& modes() {
        static std::vector<std::pair<int, int>> v;
        return v;
    }
    static std::vector<int>& bufferLengths() {
        static std::vector<int> v;
        return v;
    }

private:
    static uint16_t& redirectPort() {
        static uint16_t port = 0;
        return port;
    }
    static bool& failOpens() {
        static bool fail = false;
        return fail;
    }
    // Records the call; null when the open is not to be made.
    static bool record(const OpenCall& call) {
        opens().push_back(call);
        return !failOpens();
    }
    static void* redirected(const OpenCall& call) {
        return tarkoem::corlaneProtocol().open("Datlane.dll", "127.0.0.1", redirectPort(), 0, call.ints[2], 0, 0, 0);
    }
    static void* open(const char* transport, const char* target, int a, int b, int c, int d, int e, int last) {
        const OpenCall call{transport, target ? target : "", {a, b, c, d, e}, last, false, ""};
        if (!record(call))
            return nullptr;
        return redirectPort() ? redirected(call)
                              : tarkoem::corlaneProtocol().open(transport, target, a, b, c, d, e, last);
    }
    static void* openModem(const char* transport, const char* target, int a, int b, int c, int d, int e,
                           const char* modem) {
        const OpenCall call{transport, target ? target : "", {a, b, c, d, e}, 0, true, modem ? modem : ""};
        if (!record(call))
            return nullptr;
        return redirectPort() ? redirected(call)
                              : tarkoem::corlaneProtocol().openModem(transport, target, a, b, c, d, e, modem);
    }
    static int setMode(void* link, int a, int b) {
        modes().emplace_back(a, b);
        return tarkoem::corlaneProtocol().setMode(link, a, b);
    }
    static int setBufferLength(void* link, int length) {
        bufferLengths().push_back(length);
        return tarkoem::corlaneProtocol().setBufferLength(link, length);
    }

    tarkoem::ProtocolApi api_;
};

} // namespace sdk_test
