/*
 * Opens a serial line in raw 8-bit mode and moves bytes over it with blocking calls. open() stores
 * the descriptor only after its last step has succeeded, and reading, writing and counting rely on
 * it. read() and write() handle the whole amount or report failure.
 */
#include "SerialPort.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace velora::transport::serwarden {

namespace {

// B0 stands for a rate without a constant, such as 250000; open() then goes through
// setCustomRate().
speed_t standardRate(int baud) {
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    default: return B0;
    }
}

} // namespace

bool SerialPort::open(const std::string& name, int baud, std::string& error) {
    close();
    if (baud <= 0) {
        error = "invalid baud rate " + std::to_string(baud);
        return false;
    }
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return false;
    }
    // The message is built before the descriptor is closed, because close() may change errno.
    auto fail = [&](const char* step) {
        error = std::string(step) + " on " + name + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    };
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail("exclusive use refused");
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return fail("not a serial port");
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // A read blocks until at least one byte is there, with no time limit.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t rate = standardRate(baud);
    if (rate != B0) {
        ::cfsetispeed(&t, rate);
        ::cfsetospeed(&t, rate);
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return fail("setting the line failed");
    // Comes after tcsetattr(), since t still holds the line's former speed and would overwrite a
    // custom rate set earlier.
    if (rate == B0 && !setCustomRate(fd, baud))
        return fail("rate refused");
    fd_ = fd;
    return true;
}

int SerialPort::inputQueueCount() const {
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

// Blocks until n bytes have come, so callers should ask only for what inputQueueCount() reported.
// A result of 0, as after a hang-up, counts as failure.
bool SerialPort::read(unsigned char* buffer, int n) {
    int got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, buffer + got, static_cast<size_t>(n - got));
        if (r > 0)
            got += static_cast<int>(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

// Returns n or -1. Short writes are continued, and after a failure the number of bytes already
// sent is not reported.
int SerialPort::write(const unsigned char* data, int n) {
    int sent = 0;
    while (sent < n) {
        const ssize_t r = ::write(fd_, data + sent, static_cast<size_t>(n - sent));
        if (r > 0)
            sent += static_cast<int>(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else
            return -1;
    }
    return sent;
}

void SerialPort::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // The -1 makes a second close() do nothing, which open() relies on when it closes first.
    fd_ = -1;
}

} // namespace velora::transport::serwarden
