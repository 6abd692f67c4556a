/*
 * Reads and writes terminal options by name, each call making at most one exchange. Reads cut the
 * value out of a reply that repeats the name; writes build "name=value", scrambling the value
 * first where asked. Bad names and oversized texts are refused before anything is sent.
 */
#include "OptionAccess.h"

#include <cstdlib>

#include "DeviceCodecs.h"

namespace tarkoem {

OptionRead ReadOption(const CallFrame& f, std::string_view name, int capacity, Timeout timeout) {
    OptionRead read;
    // The value begins after the name and one separator, inside the reply.
    if (name.empty() || name.size() + 1 >= static_cast<std::size_t>(capacity)) {
        read.result = kResultBadArgument;
        return read;
    }
    const Reply reply = f.exchange(kCommandReadOption, Request().text(name), capacity, timeout);
    read.code = reply.code;
    // For "DeviceID", 8 characters long, the value is taken from byte 9 of the reply.
    read.result = reply.ok() && reply.text(name.size() + 1, read.value) ? kResultOk : kResultFailed;
    return read;
}

std::optional<std::string> ReadOptionValue(const CallFrame& f, std::string_view name) {
    OptionRead read = ReadOption(f, name, 200, Timeout::fixed(1000));
    if (read.result != kResultOk)
        return std::nullopt;
    return std::move(read.value);
}

namespace {

int sendOptionText(const CallFrame& f, uint32_t command, std::string_view text, int capacity) {
    if (text.size() > kMaxOptionWrite)
        return kResultBadArgument;
    return ReplyResult(f.exchange(command, Request().text(text), capacity));
}

} // namespace

int WriteOption(const CallFrame& f, uint32_t command, std::string_view name, std::string_view value,
                int capacity, HiddenValues hidden) {
    if (name.empty())
        return kResultBadArgument;
    std::string sent(value);
    // All three conditions must hold; otherwise the value goes out as given.
    if (hidden == HiddenValues::Scramble && name.front() == '~' && !f.connection().hasOs) {
        if (value.size() > kMaxHiddenValue)
            return kResultBadArgument;
        sent = ScrambleHiddenValue(value, DrawScrambleSeed());
    }
    std::string text(name);
    text += '=';
    text += sent;
    // The length limit is applied to the finished text, so it counts the name, the equals sign and
    // the value after scrambling.
    return sendOptionText(f, command, text, capacity);
}

int ReadFirmwareText(const CallFrame& f, char* out, std::size_t room) {
    constexpr uint32_t kCommandFirmware = 1100;
    // The output is written only after a 2000 reply, so a failed exchange leaves it alone.
    const Reply reply = f.exchange(kCommandFirmware, Request(), 50);
    return reply.ok() && reply.copyText(0, out, room) ? kResultOk : kResultFailed;
}

int DecimalValue(const std::string& text) {
    // Wraps a wild value to 32 bits rather than trapping.
    return static_cast<int>(std::strtoll(text.c_str(), nullptr, 10));
}

} // namespace tarkoem
