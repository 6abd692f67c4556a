// The simulated terminal's command table and ready-made profiles. A handler
// gets the request, the instance's state and the session; it returns one
// reply. Commands it does not know answer 65535 (or a canned reply).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "SimHandlers.h"
#include "SimTerminal.h"

namespace velora::simterminal {

namespace {

std::string textOf(const Bytes& data) { return requestText(data); }
Bytes textReply(const std::string& text) { return replyText(text); }
Bytes word(uint32_t v) { return replyWord(v); }

// Host time in whole seconds. The simulated clock is never stored itself, only its distance from
// this value.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An "~OS" option that is present but empty counts as having no OS, so hidden values written to
// such a terminal are still unscrambled.
bool hasOs(const TerminalState& s) {
    auto it = s.options.find("~OS");
    return it != s.options.end() && !it->second.empty();
}

// Option write "name=value": hidden names arrive scrambled unless the
// terminal has an OS; "COMKey" becomes the key checked at later connects.
Reply writeOption(Context& c) {
    const std::string text = textOf(c.request.data);
    const auto eq = text.find('=');
    // An empty name is refused along with a missing "="; the name[0] test below relies on there
    // being at least one character.
    if (eq == std::string::npos || eq == 0)
        return Reply{kFailed, {}};
    const std::string name = text.substr(0, eq);
    // Only the first "=" separates: "A=b=c" stores "b=c" under "A".
    std::string value = text.substr(eq + 1);
    if (name[0] == '~' && !hasOs(c.state)) {
        // When unscramble gives no result, the value is stored just as it arrived and the write
        // still succeeds.
        if (auto plain = unscramble(value))
            value = *plain;
    }
    c.state.options[name] = value;
    // The key is read as decimal from the value already unscrambled, if that applied. Text that
    // does not start with a number gives key 0.
    if (name == "COMKey")
        c.state.key = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    return {};
}

// Logs the staged upload in `applied` under the code of the command that applied it, with that
// command's parameters. Without a staged upload it fails and logs nothing, so applying the same
// upload twice fails the second time.
Reply applyStaged(Context& c, Bytes parameters) {
    Bytes data;
    if (!takeStaged(c, data))
        return Reply{kFailed, {}};
    c.state.applied.push_back({c.request.code, std::move(parameters), std::move(data)});
    return {};
}

Reply setPower(Context& c, Power p) {
    c.state.power = p;
    return {};
}

} // namespace

// Goes by the `staging` flag, not by the size, so an empty upload still counts as staged. Taking
// the data ends the staging; `data` is left untouched when the result is false.
bool takeStaged(Context& c, Bytes& data) {
    if (!c.session.staging)
        return false;
    data = std::move(c.session.staged);
    // A vector that was moved from has no guaranteed content, so it is emptied explicitly before
    // the session stages again.
    c.session.staged.clear();
    c.session.staging = false;
    return true;
}

Bytes replyText(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

Bytes replyWord(uint32_t v) {
    Bytes b;
    appendLe32(b, v);
    return b;
}

// Reads a fixed-width text field: at most `width` bytes from `at`, cut at the first zero byte. For
// the bytes "AB", 0, "C" the result is "AB". A field without an end byte is taken whole.
std::string requestText(const Bytes& data, std::size_t at, std::size_t width) {
    // This check must come before the subtraction below, which is unsigned and would wrap for an
    // `at` beyond the end.
    if (at >= data.size())
        return {};
    const std::size_t n = std::min(width, data.size() - at);
    std::string s(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    const auto end = s.find('\0');
    return end == std::string::npos ? s : s.substr(0, end);
}

// Fills the table by command code. The installers called at the end run after the entries here, so
// one that sets the same code replaces the entry made above.
void Terminal::installCommands() {
    auto& h = handlers_;
    h[11] = [](Context& c) -> Reply {
        const std::string name = textOf(c.request.data);
        auto it = c.state.options.find(name);
        if (name.empty() || it == c.state.options.end())
            return Reply{kFailed, {}};
        return Reply{kOk, textReply(name + "=" + it->second)};
    };
    h[12] = writeOption;
    h[2999] = writeOption;
    h[1100] = [](Context& c) { return Reply{kOk, textReply(c.state.firmware)}; };
    h[1014] = [](Context&) { return Reply{}; };
    h[2998] = [](Context& c) {
        return Reply{kOk, textReply("~DeviceStatus=" + std::to_string(c.state.deviceStatus) + "\n")};
    };
    // The words are either the fixed ones of the state or, with countsFromRecords, recounted from
    // the records at each request.
    h[50] = [](Context& c) -> Reply {
        const std::vector<uint32_t> words =
            c.state.countsFromRecords ? countedStatusWords(c.state) : c.state.statusWords;
        if (c.state.va3750Class()) { // one slot by index
            // The request's first word picks the slot; a short request reads slot 0 and a slot
            // past the end answers 0 instead of failing.
            const auto& d = c.request.data;
            const uint32_t slot = d.size() >= 4 ? le32(d.data()) : 0;
            return Reply{kOk, word(slot < words.size() ? words[slot] : 0)};
        }
        Bytes all;
        for (uint32_t w : words)
            appendLe32(all, w);
        return Reply{kOk, all};
    };
    h[69] = [](Context& c) -> Reply {
        // A negative width stands for a terminal that lacks this command, so it answers as for an
        // unknown code. Otherwise the width goes out in two bytes: 9 is sent as 9, 0.
        if (c.state.pinWidth < 0)
            return Reply{kUnknownCommand, {}};
        return Reply{kOk, Bytes{static_cast<uint8_t>(c.state.pinWidth), 0}};
    };
    h[1002] = [](Context& c) {
        c.state.enabled = true;
        return Reply{};
    };
    h[1003] = [](Context& c) {
        c.state.enabled = false;
        // The request's word is kept so that a test can look at it; a request under 4 bytes stores
        // 0.
        const auto& d = c.request.data;
        c.state.disableValue = d.size() >= 4 ? le32(d.data()) : 0;
        return Reply{};
    };
    h[1004] = [](Context& c) { // reboot: this session ends with the reply
        c.session.endAfterReply = true;
        return setPower(c, Power::Rebooting);
    };
    h[1005] = [](Context& c) { return setPower(c, Power::Off); };
    h[1006] = [](Context& c) { return setPower(c, Power::Sleeping); };
    h[1007] = [](Context& c) { return setPower(c, Power::On); };
    h[1022] = [](Context& c) { return setPower(c, Power::Suspended); };
    h[201] = [](Context& c) {
        // The clock is an offset from host time, so it keeps running after it is set. Set one hour
        // ahead, the offset is 3600, and a read ten seconds later shows ten seconds more.
        const std::time_t t = static_cast<std::time_t>(unixNow() + c.state.clockOffsetSeconds);
        std::tm fields{};
        gmtime_r(&t, &fields);
        return Reply{kOk, word(encodeStamp(fields))};
    };
    h[202] = [](Context& c) -> Reply {
        const auto& d = c.request.data;
        if (d.size() < 4)
            return Reply{kFailed, {}};
        std::tm fields = decodeStamp(le32(d.data()));
        // timegm here and gmtime_r in 201 both work in UTC, so the host's time zone cannot shift
        // the clock. Changing only one of them would.
        c.state.clockOffsetSeconds = static_cast<int64_t>(timegm(&fields)) - unixNow();
        return {};
    };
    h[66] = [](Context& c) -> Reply {
        const auto& d = c.request.data;
        if (d.size() < 3)
            return Reply{kFailed, {}};
        // The first three bytes are skipped and the rest is kept as text up to its first zero
        // byte. A request of exactly three bytes adds an empty line.
        c.state.lcd.push_back(textOf(Bytes(d.begin() + 3, d.end())));
        return {};
    };
    h[67] = [](Context& c) {
        c.state.lcd.clear();
        return Reply{};
    };
    // Both sound commands log the whole request into one list, which does not record which of the
    // two codes was used.
    auto sound = [](Context& c) {
        c.state.sounds.push_back(c.request.data);
        return Reply{};
    };
    h[1020] = sound;
    h[1017] = sound;
    h[57] = [](Context& c) {
        c.state.clockShown = !c.request.data.empty() && c.request.data[0] != 0;
        return Reply{};
    };
    h[500] = [](Context& c) {
        const auto& d = c.request.data;
        c.state.eventMask = d.size() >= 4 ? le32(d.data()) : 0;
        return Reply{};
    };
    // Reads of prepared data (7 and 14 with a kind byte, 2017, any other
    // command) are served from the data a test put in place; see dispatch.
    h[2221] = [](Context& c) { // template data ready for 2017?
        const RecordState& r = c.state.records;
        // Ready means either data a test placed under 2017 with kind -1, or a non-empty template
        // store that may be sent in pieces. An empty store therefore answers failure.
        const bool ready = c.state.data.count({2017, -1}) || (r.templatesInPieces && !r.templates.empty());
        return Reply{ready ? kOk : kFailed, {}};
    };
    // Staged uploads take effect: 110 with its parameter block, 76 without.
    h[110] = [](Context& c) { return applyStaged(c, c.request.data); };
    h[76] = [](Context& c) { return applyStaged(c, {}); };
    installUserCommands(h);
    installLogCommands(h);
    installAccessCommands(h);
    installTemplateCommands(h);
    installBulkCommands(h);
    installTableDataCommands(h);
}

// With 16-byte user records encodeUser stops after the name, so card, group, zones and PIN2 do not
// reach the client.
Profile Profile::plain() {
    Profile p;
    p.firmware = "Ver 5.03 Mar 21 2006";
    p.productCode = "TK-100";
    p.userRecordSize = 16;
    return p;
}

Profile Profile::blackAndWhite() {
    Profile p;
    p.firmware = "Ver 6.21 Nov 19 2008";
    p.productCode = "TK-300";
    p.platform = "TK300";
    p.extendFmt = "0";
    p.newerFirmware = true;
    return p;
}

// The profiles below start from this one, so a change here reaches each of them unless it sets
// that field itself.
Profile Profile::tft() {
    Profile p;
    p.firmware = "Ver 6.60 Apr 12 2010";
    p.productCode = "TK-500";
    p.platform = "TK500_TFT";
    p.os = "1";
    p.extendFmt = "1";
    p.extendOpLog = "1";
    p.fpVersion = "10";
    p.pinWidth = 9;
    return p;
}

// Keeps the platform of tft() and moves to 72-byte user records, the form that carries an ID text.
Profile Profile::textId() {
    Profile p = tft();
    p.productCode = "TK-700";
    p.userRecordSize = 72;
    return p;
}

Profile Profile::va3750() {
    Profile p = tft();
    p.productCode = "VA-3750";
    p.platform = "VA3750";
    p.receiveBufferLength = 512;
    return p;
}

Profile Profile::vuvu3750() {
    Profile p = tft();
    p.productCode = "VU-3750";
    p.platform = "3750VUVU";
    p.receiveBufferLength = 4000;
    return p;
}

// The only profile here that sets a face version.
Profile Profile::tarkomm() {
    Profile p = tft();
    p.productCode = "TARKO-MM";
    p.platform = "TARKOMM_TFT";
    p.faceVersion = "7";
    return p;
}

} // namespace velora::simterminal
