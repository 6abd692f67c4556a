#pragma once
// Serwarden: one agent process per serial port. It owns the port, writes the
// chunks its clients leave in the shared block's send area, appends what the
// port receives to the block's ring and tells every client where the new
// bytes begin. Single-threaded around its message loop.

namespace velora::transport::serwarden {

// argv: program, port name (default "COM1"), baud rate (default 115200).
// Exit codes: 0 after a normal end, -1111 when the port cannot be opened,
// -1 / -2 when the block cannot be created / mapped, 10 when terminated.
int runAgent(int argc, char** argv);

inline constexpr int kExitPortFailed = -1111;
inline constexpr int kExitTerminated = 10;

} // namespace velora::transport::serwarden
