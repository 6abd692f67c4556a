/*
 * Turns an event code and its raw data bytes into a TerminalEvent. Multi-byte fields are put
 * together byte by byte, lowest byte first, so host byte order and alignment play no part. A code
 * outside the three handled gives nullopt. Nothing here checks a length, so the caller must supply
 * the full kEventDataSize bytes.
 */
#include "TerminalEvents.h"

#include <QByteArray>

namespace tarkoemkeeper {

namespace {

constexpr int kEventFingerFeature = 0x0101;
constexpr int kEventEnrollFinger = 0x0102;
constexpr int kEventHIDNum = 0x0103;
constexpr int kIdOffset = 5;
constexpr int kIdBytes = 24;

int le16(const unsigned char* p) { return int(p[0]) | int(p[1]) << 8; }
quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

std::optional<TerminalEvent> DecodeTerminalEvent(int code, const unsigned char* data, bool tft) {
    TerminalEvent e;
    switch (code) {
    case kEventFingerFeature:
        e.kind = TerminalEvent::FingerFeature;
        e.score = le16(data);
        return e;
    case kEventEnrollFinger: {
        e.kind = TerminalEvent::EnrollFinger;
        e.result = le16(data);
        e.length = le16(data + 2);
        e.finger = data[4];
        if (tft) {
            const char* id = reinterpret_cast<const char*>(data + kIdOffset);
            // The length ends at the first NUL or at 24 bytes, so an ID that fills its field needs
            // no terminator.
            e.user = QString::fromUtf8(id, static_cast<qsizetype>(qstrnlen(id, kIdBytes)));
            bool ok = false;
            e.number = e.user.toInt(&ok);
            if (!ok)
                e.number = 0;
        } else {
            e.number = static_cast<int>(le32(data + kIdOffset));
            e.user = QString::number(e.number);
        }
        return e;
    }
    case kEventHIDNum:
        e.kind = TerminalEvent::HIDNum;
        // Widened from unsigned, so 4000000000 stays positive.
        e.card = static_cast<qint64>(le32(data));
        return e;
    default:
        return std::nullopt;
    }
}

} // namespace tarkoemkeeper
