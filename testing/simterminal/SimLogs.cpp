// The simulated terminal's logs: the attendance log (whole, from a time on,
// or as a released copy), the operation log and its time windows, real-time
// events polled with a counter, and attendance photos.

#include <algorithm>

#include "SimHandlers.h"

namespace velora::simterminal {

namespace {

Reply served(const SharedBytes& data) {
    if (!data || data->empty())
        return failed();
    return Reply{kOk, {}, data};
}

// Records from `stamp` on, at most `count` of them (0: all).
Reply attendanceFrom(const RecordState& r, uint32_t stamp, uint32_t count) {
    std::vector<AttRecord> picked;
    for (const AttRecord& a : r.attendance)
        if (a.stamp >= stamp && (count == 0 || picked.size() < count))
            picked.push_back(a);
    if (picked.empty())
        return failed();
    return Reply{kOk, encodeAttendance(picked, r.attendanceForm, r.fullEvery)};
}

std::size_t eventRecordSize(const RecordState& r) { return r.tft ? 38 : r.newerFirmware ? 18 : 16; }

// (kind, start, end) of the photo and window requests.
struct Window {
    uint32_t kind, start, end;
    bool holds(const Photo& p) const { return p.kind == kind && p.stamp >= start && p.stamp <= end; }
};
Window windowOf(const Bytes& d) { return {wordAt(d, 0), wordAt(d, 4), wordAt(d, 8)}; }

} // namespace

void installLogCommands(std::map<uint16_t, Handler>& h) {
    h[13] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() == 8)
            return attendanceFrom(c.state.records, wordAt(d, 0), wordAt(d, 4));
        return served(c.state.records.attendanceBytes);
    };
    // A copy of the log the terminal keeps until 121 releases it: kind 1
    // attendance (1 byte, or 8 bytes with a window word), kind 4 operations.
    h[120] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        const uint32_t kind = d.size() == 8 ? wordAt(d, 0) : d.size() == 1 ? d[0] : 0;
        if (kind == 1)
            return served(c.state.records.attendanceBytes);
        if (kind == 4)
            return served(c.state.records.opLogBytes);
        return failed();
    };
    h[121] = [](Context& c) {
        ++c.state.records.releases;
        return Reply{};
    };
    h[34] = [](Context& c) { return served(c.state.records.opLogBytes); };
    h[2012] = [](Context& c) -> Reply {
        const Bytes& d = c.request.data;
        if (d.size() != 12)
            return failed();
        std::vector<OpRecord> picked;
        for (const OpRecord& o : c.state.records.opLog)
            if (o.stamp >= wordAt(d, 4) && o.stamp <= wordAt(d, 8))
                picked.push_back(o);
        if (picked.empty())
            return failed();
        return Reply{kOk, encodeOpWindow(picked)};
    };
    // Real-time events: the length of what follows, then the records; the
    // events are handed out once.
    h[90] = [](Context& c) -> Reply {
        RecordState& r = c.state.records;
        if (c.request.data.size() != 4)
            return failed();
        const std::size_t size = eventRecordSize(r);
        Bytes body;
        for (const RtEvent& e : r.events) {
            appendLe16(body, e.code);
            Bytes data = e.data;
            data.resize(size - 2, 0);
            body.insert(body.end(), data.begin(), data.end());
        }
        r.events.clear();
        Bytes reply = replyWord(static_cast<uint32_t>(body.size()));
        reply.insert(reply.end(), body.begin(), body.end());
        return Reply{kOk, reply};
    };
    h[2013] = [](Context& c) -> Reply {
        const uint32_t kind = wordAt(c.request.data, 0);
        const auto& photos = c.state.records.photos;
        return Reply{kOk, replyWord(static_cast<uint32_t>(
                              std::count_if(photos.begin(), photos.end(), [kind](const Photo& p) { return p.kind == kind; })))};
    };
    h[2014] = [](Context& c) -> Reply {
        const std::string name = requestText(c.request.data);
        for (const Photo& p : c.state.records.photos)
            if (p.name == name)
                return Reply{kOk, {}, std::make_shared<const Bytes>(p.data)};
        return failed();
    };
    h[2015] = [](Context& c) -> Reply {
        if (c.request.data.size() != 12)
            return failed();
        const Window w = windowOf(c.request.data);
        std::erase_if(c.state.records.photos, [&w](const Photo& p) { return w.holds(p); });
        return {};
    };
    h[2016] = [](Context& c) -> Reply {
        if (c.request.data.size() != 12)
            return failed();
        const Window w = windowOf(c.request.data);
        Bytes names;
        for (const Photo& p : c.state.records.photos)
            if (w.holds(p)) {
                names.insert(names.end(), p.name.begin(), p.name.end());
                names.push_back(0);
            }
        if (names.empty())
            return failed();
        return Reply{kOk, names};
    };
}

} // namespace velora::simterminal
