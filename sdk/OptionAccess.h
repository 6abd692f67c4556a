#pragma once
// Options by name: command 11 reads (request: the name and its end byte; the
// reply repeats the name and one separator, the value begins after them),
// command 12 writes "name=value". Hidden options (names beginning "~") are
// written scrambled unless the terminal has an OS.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CallFrame.h"

namespace tarkoem {

inline constexpr uint32_t kCommandReadOption = 11;
inline constexpr uint32_t kCommandWriteOption = 12;
inline constexpr uint32_t kCommandManufacturerData = 2999;
inline constexpr int kOptionReplyCapacity = 100;
// Longest option write, "name=value" without its end byte, and the longest
// value that can be scrambled.
inline constexpr std::size_t kMaxOptionWrite = 139;
inline constexpr std::size_t kMaxHiddenValue = 51;

struct OptionRead {
    int result = kResultFailed; // 1: the value came; 4: bad name; else -2
    uint32_t code = 0;          // the terminal's reply code
    std::string value;
};

// Reads one option. A name that could not fit the reply with its value gives
// 4 without an exchange; a reply 2000 too short to reach the value gives -2.
OptionRead ReadOption(const CallFrame& f, std::string_view name, int capacity = kOptionReplyCapacity,
                      Timeout timeout = Timeout::command());

// The option read the connect uses: capacity 200, 1000 ms; the value, or
// nothing when the terminal does not answer 2000.
std::optional<std::string> ReadOptionValue(const CallFrame& f, std::string_view name);

enum class HiddenValues { Plain, Scramble };

// Writes "name=value" with `command` (12, or 2999 for manufacturer data).
// With HiddenValues::Scramble a name beginning "~" on a terminal without an
// OS sends the scrambled value. 4 before any exchange for an empty name, a
// value too long to scramble or a request longer than 139 characters; else
// 1 on reply 2000, -2 otherwise.
int WriteOption(const CallFrame& f, uint32_t command, std::string_view name, std::string_view value,
                int capacity, HiddenValues hidden = HiddenValues::Plain);

// The firmware version as the terminal reports it (command 1100, 50-byte
// reply) into `out`, cut to `room` - 1 characters and ended. 1, or -2 (out
// unchanged).
int ReadFirmwareText(const CallFrame& f, char* out, std::size_t room);

// An option value as a decimal integer (0 for an empty or foreign text).
int DecimalValue(const std::string& text);

} // namespace tarkoem
