#pragma once
// The events a terminal pushes, decoded from the code and data bytes the SDK
// hands out (codes and payloads: EVENTS.md).

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarkoemkeeper {

// Data bytes of one event as the SDK hands them out.
inline constexpr int kEventDataSize = 36;

struct TerminalEvent {
    enum Kind { FingerFeature, EnrollFinger, HIDNum } kind = FingerFeature;
    int score = 0;          // FingerFeature
    int result = 0;         // EnrollFinger: 0 enrolled
    int length = 0;         // EnrollFinger: template bytes
    int finger = 0;         // EnrollFinger
    int number = 0;         // EnrollFinger: the enrol number (0 for an ID that is not one)
    QString user;           // EnrollFinger: the ID text, or the number in decimal
    qint64 card = 0;        // HIDNum: unsigned 32-bit
};

// The event of a code and its kEventDataSize data bytes; nothing for a code
// this system does not use. tft: the user comes as ID text.
std::optional<TerminalEvent> DecodeTerminalEvent(int code, const unsigned char* data, bool tft);

} // namespace tarkoemkeeper
