// simterminal: one simulated terminal as a program, for trying the desktop
// programs and the SDK without hardware.
//   simterminal [--address 127.0.0.x] [--port 4370] [--profile NAME]
//               [--serial TEXT] [--key N] [--udp-only | --tcp-only]
//               [--users N [--biometrics]] [--logs N | --records FILE] [--enrol N]
//               [--cards on|off] [--oplogs N]
//               [--att-form compact|extended|textid|textidva]
//               [--tty PATH [--machine N]... [--echo] [--modem]] [--usbdisk DIR]
// --users fills the user table with N users (numbers 1..N, PIN2 = number;
// text IDs "1".."N" on a TFT platform, whose users and logs have text IDs);
// --biometrics gives each of them templates of fingers 0 and 1 and a face;
// --logs fills the attendance log with N records of those users, a minute
// apart from 2024-03-15 08:00 on the real calendar. --records loads the attendance log from a
// text file, one record a line with TAB-separated fields as a terminal's
// attendance-log file has them: user (number or ID text), "yyyy-mm-dd
// hh:mm:ss" (by position; any day 1-31 of any month, as the terminal's clock
// counts), then optionally station (ignored), state, verification mode and
// work code. --att-form picks the form the log is kept in (text-ID on a TFT
// platform, else extended when "~ExtendFmt" is 1, else compact). --enrol
// queues N finger captures: each of the next N enrolments started from a
// desktop reports three good samples and succeeds with a template of its
// own. --cards tells whether the terminal has a card reader ("~RFCardOn";
// on unless off is asked), as every terminal answers it. --oplogs fills the
// operation log with N records of administrator 1, a minute apart from
// 2024-03-15 07:00, their operation codes 0, 1, ... 34 in turn and the
// record's number as first parameter. The device status answers the counts
// of what it holds (users, fingerprints, faces, logs) and what is left of
// its capacities (3,000 fingerprints, 10,000 users, 100,000 attendance
// records, 400 faces, or the counts it starts with when larger). Prints "listening on ADDRESS:PORT" once ready (port 0: a free one),
// "serial line on PATH" and "usb disk in DIR", and serves until SIGINT or
// SIGTERM. Addresses outside 127.0.0.0/8 are refused.
// With --tty or --usbdisk the network is served only when --port, --udp-only
// or --tcp-only asks for it.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SimSerial.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"

using namespace velora::simterminal;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: simterminal [--address 127.0.0.x] [--port N] [--profile "
                 "plain|bw|tft|textid|va3750|3750vuvu|tarkomm]\n"
                 "                   [--serial TEXT] [--key N] [--udp-only|--tcp-only]\n"
                 "                   [--users N [--biometrics]] [--logs N | --records FILE] [--enrol N]\n"
                 "                   [--cards on|off] [--oplogs N]\n"
                 "                   [--att-form compact|extended|textid|textidva]\n"
                 "                   [--tty PATH [--machine N]... [--echo] [--modem]] [--usbdisk DIR]\n");
    return 2;
}

// A whole number of the text, or `orElse` when it is none.
long number(const std::string& text, long orElse) {
    if (text.empty())
        return orElse;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' ? n : orElse;
}

// The records of a text file (see the head of this file); false with the
// line number on a line that makes no record.
bool readRecords(const std::string& path, std::vector<AttRecord>& out, int& badLine) {
    std::ifstream in(path);
    if (!in)
        return badLine = 0, false;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        if (fields.size() < 2 || fields[1].size() < 19)
            return badLine = n, false;
        const std::string& t = fields[1];
        const long y = number(t.substr(0, 4), -1), mo = number(t.substr(5, 2), -1), d = number(t.substr(8, 2), -1),
                   h = number(t.substr(11, 2), -1), mi = number(t.substr(14, 2), -1),
                   se = number(t.substr(17, 2), -1);
        if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
            se < 0 || se > 59)
            return badLine = n, false;
        AttRecord r;
        r.id = fields[0];
        r.pin = static_cast<uint32_t>(std::max(0L, number(fields[0], 0)));
        r.stamp = static_cast<uint32_t>((((y - 2000) * 12 + (mo - 1)) * 31 + (d - 1)) * 86400 + h * 3600 + mi * 60 + se);
        r.state = static_cast<uint8_t>(fields.size() > 3 ? number(fields[3], 0) : 0);
        r.verify = static_cast<uint8_t>(fields.size() > 4 ? number(fields[4], 0) : 0);
        r.workCode = static_cast<uint32_t>(fields.size() > 5 ? number(fields[5], 0) : 0);
        out.push_back(std::move(r));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::map<std::string, Profile (*)()> profiles = {
        {"plain", Profile::plain},   {"bw", Profile::blackAndWhite},
        {"tft", Profile::tft},       {"va3750", Profile::va3750},
        {"3750vuvu", Profile::vuvu3750}, {"tarkomm", Profile::tarkomm},
        {"textid", Profile::textId}};
    const std::map<std::string, AttForm> forms = {{"compact", AttForm::Compact},
                                                  {"extended", AttForm::Extended},
                                                  {"textid", AttForm::TextId},
                                                  {"textidva", AttForm::TextIdVa}};
    std::string records;
    bool formGiven = false, textIdProfile = false;
    AttForm form = AttForm::Compact;
    bool biometrics = false;
    Options options;
    options.port = 4370;
    std::string serial;
    bool serialGiven = false;
    long key = -1;
    std::string tty, usbDisk;
    LineOptions line;
    line.addresses.clear();
    bool networkAsked = false;
    int users = 0, logs = 0, enrolments = 0, opLogs = 0;
    bool cards = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--udp-only") {
            options.tcp = false;
            networkAsked = true;
        } else if (arg == "--tcp-only") {
            options.udp = false;
            networkAsked = true;
        } else if (arg == "--echo") {
            line.echo = true;
        } else if (arg == "--modem") {
            line.modem = true;
        } else if (arg == "--biometrics") {
            biometrics = true;
        } else if (!value) {
            return usage();
        } else if (arg == "--address") {
            options.address = argv[++i];
        } else if (arg == "--port") {
            options.port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
            networkAsked = true;
        } else if (arg == "--tty") {
            tty = argv[++i];
        } else if (arg == "--usbdisk") {
            usbDisk = argv[++i];
        } else if (arg == "--machine") {
            const unsigned long machine = std::strtoul(argv[++i], nullptr, 10);
            if (machine > 255)
                return usage();
            line.addresses.push_back(static_cast<uint8_t>(machine));
        } else if (arg == "--profile") {
            auto it = profiles.find(argv[++i]);
            if (it == profiles.end())
                return usage();
            options.profile = it->second();
            textIdProfile = it->first == "textid";
        } else if (arg == "--serial") {
            serial = argv[++i];
            serialGiven = true;
        } else if (arg == "--key") {
            key = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--users") {
            users = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        } else if (arg == "--logs") {
            logs = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        } else if (arg == "--oplogs") {
            opLogs = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
            if (opLogs < 0 || opLogs > 1000000)
                return usage();
        } else if (arg == "--enrol") {
            enrolments = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
            if (enrolments < 0 || enrolments > 1000)
                return usage();
        } else if (arg == "--cards") {
            const std::string v = argv[++i];
            if (v != "on" && v != "off")
                return usage();
            cards = v == "on";
        } else if (arg == "--records") {
            records = argv[++i];
        } else if (arg == "--att-form") {
            auto it = forms.find(argv[++i]);
            if (it == forms.end())
                return usage();
            form = it->second;
            formGiven = true;
        } else {
            return usage();
        }
    }
    if (serialGiven)
        options.profile.serialNumber = serial;
    if (key >= 0)
        options.profile.key = static_cast<uint32_t>(key);
    if (line.addresses.empty())
        line.addresses.push_back(1);
    // A terminal of a TFT platform keeps text-ID users and, unless asked
    // otherwise, text-ID logs, which is how the desktop reads it; the others
    // keep numeric users and the log form their "~ExtendFmt" names.
    const bool textId = textIdProfile || options.profile.platform.find("TFT") != std::string::npos;
    if (textId)
        options.profile.userRecordSize = 72;
    if (!formGiven)
        form = textId                              ? AttForm::TextId
               : options.profile.extendFmt == "1" ? AttForm::Extended
                                                  : AttForm::Compact;
    std::vector<AttRecord> loaded;
    if (!records.empty()) {
        if (logs > 0)
            return usage();
        int bad = 0;
        if (!readRecords(records, loaded, bad)) {
            if (bad > 0)
                std::fprintf(stderr, "simterminal: %s: line %d is no record\n", records.c_str(), bad);
            else
                std::fprintf(stderr, "simterminal: cannot read %s\n", records.c_str());
            return 2;
        }
    }
    if ((!tty.empty() || !usbDisk.empty()) && !networkAsked)
        options.udp = options.tcp = false;

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr); // before the server thread starts
    try {
        Terminal terminal(options);
        terminal.setOption("~RFCardOn", cards ? "1" : "0");
        terminal.withState([&](TerminalState& s) {
            const auto capacity = [](uint32_t usual, std::size_t held) {
                return std::max(usual, static_cast<uint32_t>(held));
            };
            const std::vector<SimUser> made = makeUsers(users);
            putUsers(s, made);
            if (biometrics) {
                for (const SimUser& u : made) {
                    for (uint8_t finger : {uint8_t{0}, uint8_t{1}})
                        s.records.templates[{u.number, finger}] = {1, makeTemplate(u.number, finger, 512)};
                    s.records.faces[{u.id, uint8_t{50}}] = makeTemplate(u.number, 50, 1400);
                }
                s.statusWords[22] = capacity(400, made.size()); // faces it can keep; above 0: it keeps faces
            }
            const uint32_t start = encodeStamp(civilTime(2024, 3, 15, 8));
            putAttendance(s, records.empty() ? makeAttendance(logs, users, start, 60) : std::move(loaded), form);
            std::vector<OpRecord> operations;
            const uint32_t opStart = encodeStamp(civilTime(2024, 3, 15, 7));
            for (int n = 0; n < opLogs; ++n) {
                OpRecord o;
                o.admin = 1;
                o.operation = static_cast<uint8_t>(n % 35);
                o.stamp = addCalendarSeconds(opStart, int64_t{n} * 60);
                o.params = {static_cast<uint32_t>(n + 1), 0, 0, 0};
                o.adminId = "1";
                o.objectId = std::to_string(n + 1);
                operations.push_back(std::move(o));
            }
            putOpLog(s, std::move(operations), options.profile.extendOpLog == "1" ? OpForm::Long : OpForm::Short);
            s.countsFromRecords = true;
            s.statusWords[kWordFingerprintCapacity] = capacity(3000, s.records.templates.size());
            s.statusWords[kWordUserCapacity] = capacity(10000, s.records.users.size());
            s.statusWords[kWordAttendanceCapacity] = capacity(100000, s.records.attendance.size());
            for (int n = 0; n < enrolments; ++n) {
                EnrolScript script;
                script.templ = makeTemplate(0, 0, 512, static_cast<uint32_t>(n + 1));
                s.records.enrolScripts.push_back(std::move(script));
            }
            return 0;
        });
        std::unique_ptr<SerialLine> serialLine;
        std::unique_ptr<UsbDisk> disk;
        if (options.udp || options.tcp)
            std::printf("listening on %s:%u\n", terminal.address().c_str(), terminal.port());
        if (!tty.empty()) {
            serialLine = SerialLine::open(terminal, tty, line);
            std::printf("serial line on %s\n", tty.c_str());
        }
        if (!usbDisk.empty()) {
            disk = std::make_unique<UsbDisk>(terminal, usbDisk);
            std::printf("usb disk in %s\n", usbDisk.c_str());
        }
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simterminal: %s\n", e.what());
        return 1;
    }
    return 0;
}
