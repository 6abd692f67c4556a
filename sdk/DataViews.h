#pragma once
// Views on the connection's shared data buffer: each bulk read (attendance
// log, operation log, its time window, templates) sets its own view (start,
// length, cursor) over the bytes it received and empties the others. A view
// starts at its first record and ends at the bytes that read received.

#include <cstddef>
#include <cstdint>

#include "DeviceConnection.h"

namespace tarkoem {

enum class View { Template, Attendance, OpLog, OpWindow, Rules, Departments, Shifts };
inline constexpr View kAllViews[] = {View::Template, View::Attendance, View::OpLog, View::OpWindow,
                                    View::Rules,    View::Departments, View::Shifts};

struct ViewFields {
    int32_t& start;
    int32_t& length;
    int32_t& cursor;
};

inline ViewFields viewOf(DeviceConnection& c, View v) {
    switch (v) {
    case View::Template: return {c.templateViewStart, c.templateViewLength, c.templateCursor};
    case View::Attendance: return {c.attendanceViewStart, c.attendanceViewLength, c.attendanceCursor};
    case View::OpLog: return {c.opLogViewStart, c.opLogViewLength, c.opLogCursor};
    case View::Rules:
    case View::Departments:
    case View::Shifts: {
        const int i = static_cast<int>(v) - static_cast<int>(View::Rules);
        return {c.reportViewStart[i], c.reportViewLength[i], c.reportViewCursor[i]};
    }
    case View::OpWindow: break;
    }
    return {c.opLogWindowStart, c.opLogWindowLength, c.opLogWindowCursor};
}

// The template index holds positions in the template view, so it goes with it.
inline void emptyView(DeviceConnection& c, View v) {
    ViewFields f = viewOf(c, v);
    f.start = f.length = f.cursor = 0;
    if (v == View::Template)
        c.templateIndexState = 0;
}

// A download set `v` to the bytes from `start` on, as many as `length`; the
// other views go.
inline void setView(DeviceConnection& c, View v, std::size_t start, std::size_t length) {
    for (View other : kAllViews)
        emptyView(c, other);
    ViewFields f = viewOf(c, v);
    f.start = f.cursor = static_cast<int32_t>(start);
    f.length = static_cast<int32_t>(length);
}

} // namespace tarkoem
