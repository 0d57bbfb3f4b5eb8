#pragma once
// A serial device (USB CDC, USB serial converter, pseudo-terminal) in raw
// mode, 8 data bits, no parity, no flow control, non-blocking.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace realbus {

class SerialPort {
public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() { Close(); }

    // False with a reason for the user. Another program holding the device
    // (through this class) makes the open fail.
    bool Open(const std::string& path, uint32_t baud, std::string& error);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }

    // Bytes read; 0 when nothing is waiting; -1 when the device is gone.
    ssize_t Read(char* buffer, std::size_t size);
    // Bytes written (possibly fewer); -1 when the device is gone.
    ssize_t Write(const char* data, std::size_t size);

private:
    int FFd = -1;
};

// Whether the serial line can run at this baud rate.
bool IsSupportedBaud(uint32_t baud);

} // namespace realbus
