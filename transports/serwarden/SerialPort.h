#pragma once
// The agent's serial port over termios: 8 data bits, no parity, one stop
// bit, no flow control, raw bytes; opened exclusively.

#include <string>

namespace velora::transport::serwarden {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // False when the port cannot be opened or set up; `error` then says why.
    bool open(const std::string& name, int baud, std::string& error);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Bytes waiting to be read; -1 when the query fails.
    int inputQueueCount() const;
    // Reads exactly n bytes (they are waiting); false on failure.
    bool read(unsigned char* buffer, int n);
    // Writes all n bytes; -1 on failure.
    int write(const unsigned char* data, int n);
    void close();

private:
    int fd_ = -1;
};

// Sets a rate that has no Bxxx constant (termios2, BOTHER); false on failure.
bool setCustomRate(int fd, int baud);

} // namespace velora::transport::serwarden
