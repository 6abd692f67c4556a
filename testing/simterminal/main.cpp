// simterminal: one simulated terminal as a program, for trying the desktop
// programs and the SDK without hardware.
//   simterminal [--address 127.0.0.x] [--port 4370] [--profile NAME]
//               [--serial TEXT] [--key N] [--udp-only | --tcp-only]
//               [--users N [--biometrics]] [--logs N]
//               [--tty PATH [--machine N]... [--echo] [--modem]] [--usbdisk DIR]
// --users fills the user table with N users (numbers 1..N, PIN2 = number;
// text IDs "1".."N" on a TFT platform, whose logs are text-ID records too);
// --biometrics gives each of them templates of fingers 0 and 1 and a face;
// --logs fills the attendance log with N records of those users, a minute
// apart from 2024-03-15 08:00. Prints "listening on ADDRESS:PORT" once ready
// (port 0: a free one), "serial line on PATH" and "usb disk in DIR", and
// serves until SIGINT or SIGTERM. Addresses outside 127.0.0.0/8 are refused.
// With --tty or --usbdisk the network is served only when --port, --udp-only
// or --tcp-only asks for it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "SimSerial.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"

using namespace velora::simterminal;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: simterminal [--address 127.0.0.x] [--port N] [--profile "
                 "plain|bw|tft|va3750|3750vuvu|tarkomm]\n"
                 "                   [--serial TEXT] [--key N] [--udp-only|--tcp-only]\n"
                 "                   [--users N [--biometrics]] [--logs N]\n"
                 "                   [--tty PATH [--machine N]... [--echo] [--modem]] [--usbdisk DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::map<std::string, Profile (*)()> profiles = {
        {"plain", Profile::plain},   {"bw", Profile::blackAndWhite},
        {"tft", Profile::tft},       {"va3750", Profile::va3750},
        {"3750vuvu", Profile::vuvu3750}, {"tarkomm", Profile::tarkomm}};
    Options options;
    options.port = 4370;
    std::string serial;
    bool serialGiven = false;
    long key = -1;
    std::string tty, usbDisk;
    LineOptions line;
    line.addresses.clear();
    bool networkAsked = false;
    int users = 0, logs = 0;
    bool biometrics = false;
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
        } else if (arg == "--serial") {
            serial = argv[++i];
            serialGiven = true;
        } else if (arg == "--key") {
            key = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--users") {
            users = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        } else if (arg == "--logs") {
            logs = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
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
    if ((!tty.empty() || !usbDisk.empty()) && !networkAsked)
        options.udp = options.tcp = false;
    // A terminal of a TFT platform keeps text-ID users and text-ID logs,
    // which is how the desktop reads it; the others keep numeric users and
    // the log form their "~ExtendFmt" names.
    const bool textId = options.profile.platform.find("TFT") != std::string::npos;
    if (textId)
        options.profile.userRecordSize = 72;
    const AttForm logForm = textId                              ? AttForm::TextId
                            : options.profile.extendFmt == "1" ? AttForm::Extended
                                                               : AttForm::Compact;

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr); // before the server thread starts
    try {
        Terminal terminal(options);
        terminal.withState([&](TerminalState& s) {
            const std::vector<SimUser> made = makeUsers(users);
            putUsers(s, made);
            if (biometrics) {
                for (const SimUser& u : made) {
                    for (uint8_t finger : {uint8_t{0}, uint8_t{1}})
                        s.records.templates[{u.number, finger}] = {1, makeTemplate(u.number, finger, 512)};
                    s.records.faces[{u.id, uint8_t{50}}] = makeTemplate(u.number, 50, 1400);
                }
                s.statusWords[22] = 1;
            }
            const uint32_t start = ((24u * 12 + 2) * 31 + 14) * 86400 + 8 * 3600;
            putAttendance(s, makeAttendance(logs, users, start, 60), logForm);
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
