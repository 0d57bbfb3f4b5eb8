#include "cli/core/StreamLines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

TStreamLines::TStreamLines(int fd, std::size_t maxLineLength, std::size_t bufferSize)
    : FFd(fd), FMax(maxLineLength), FBuffer(std::max(maxLineLength + 1, bufferSize)) {}

bool TStreamLines::Fill() {
    // Keep the start of the line being read; a line that fills the buffer
    // is overlong and its bytes go.
    if (FBegin > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
        FEnd -= FBegin;
        FBegin = 0;
    }
    for (;;) {
        const ssize_t n = ::read(FFd, FBuffer.data() + FEnd, FBuffer.size() - FEnd);
        if (n > 0) {
            FEnd += std::size_t(n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FError = errno;
        FEof = true;
        return false;
    }
}

bool TStreamLines::Next(std::string_view& line, bool& overlong) {
    std::size_t scanned = FBegin;
    for (;;) {
        const char* begin = FBuffer.data();
        const void* nl = std::memchr(begin + scanned, '\n', FEnd - scanned);
        if (nl) {
            const std::size_t end = std::size_t(static_cast<const char*>(nl) - begin);
            overlong = FDiscarding || end - FBegin > FMax;
            line = overlong ? std::string_view() : std::string_view(begin + FBegin, end - FBegin);
            FDiscarding = false;
            FBegin = end + 1;
            return true;
        }
        if (FEnd - FBegin > FMax) { // no line end within the limit
            FDiscarding = true;
            FBegin = FEnd = 0;
        }
        scanned = FEnd - FBegin;
        if (FEof || !Fill()) {
            if (FEnd == FBegin && !FDiscarding)
                return false;
            overlong = FDiscarding || FEnd - FBegin > FMax;
            line = overlong ? std::string_view() : std::string_view(FBuffer.data() + FBegin, FEnd - FBegin);
            FDiscarding = false;
            FBegin = FEnd;
            return true;
        }
    }
}
