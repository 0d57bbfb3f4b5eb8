#include "brellapi/realbus/SerialPort.h"

#include "brellapi/NoticeText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace realbus {

using brelltext::Say;

namespace {

struct BaudEntry {
    uint32_t Baud;
    speed_t Speed;
};

constexpr BaudEntry BaudTable[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
};

bool SpeedOf(uint32_t baud, speed_t& speed) {
    for (const BaudEntry& e : BaudTable)
        if (e.Baud == baud) {
            speed = e.Speed;
            return true;
        }
    return false;
}

std::string OpenErrorText(const std::string& path, int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Say("Das serielle Gerät %1 ist nicht vorhanden.", "The serial device %1 does not exist.",
                   {path});
    case EACCES:
    case EPERM:
        return Say(
            "Keine Berechtigung für das serielle Gerät %1 (gehört der Benutzer zur Gruppe „dialout“?).",
            "No permission for the serial device %1 (is the user in the group \"dialout\"?).", {path});
    case EBUSY:
    case EWOULDBLOCK:
        return Say("Das serielle Gerät %1 wird bereits von einem anderen Programm benutzt.",
                   "The serial device %1 is already in use by another program.", {path});
    case ENOTTY:
    case EINVAL:
        return Say("%1 ist kein serielles Gerät.", "%1 is not a serial device.", {path});
    default:
        return Say("Das serielle Gerät %1 lässt sich nicht öffnen (Fehler %2: %3).",
                   "The serial device %1 cannot be opened (error %2: %3).",
                   {path, std::to_string(err), std::strerror(err)});
    }
}

} // namespace

bool IsSupportedBaud(uint32_t baud) {
    speed_t speed;
    return SpeedOf(baud, speed);
}

bool SerialPort::Open(const std::string& path, uint32_t baud, std::string& error) {
    Close();
    speed_t speed = B115200;
    if (!SpeedOf(baud, speed)) {
        error = Say("Die serielle Baudrate %1 wird nicht unterstützt.",
                    "The serial baud rate %1 is not supported.", {std::to_string(baud)});
        return false;
    }
    if (path.empty()) {
        error = Say("Kein serielles Gerät angegeben (Schlüssel Device in brellapi.ini).",
                    "No serial device given (key Device in brellapi.ini).");
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = OpenErrorText(path, errno);
        return false;
    }
    auto fail = [&](int err) {
        error = OpenErrorText(path, err);
        ::close(fd);
        return false;
    };
    // Two programs reading one device would each get half of every line.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(errno);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN 0 an empty read would look like a hang-up; non-blocking
    // reads still return at once.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(errno);
    ::tcflush(fd, TCIOFLUSH);
    FFd = fd;
    return true;
}

void SerialPort::Close() {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

ssize_t SerialPort::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, size);
        if (n > 0)
            return n;
        if (n == 0)
            return -1; // hung up
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

ssize_t SerialPort::Write(const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(FFd, data, size);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

} // namespace realbus
