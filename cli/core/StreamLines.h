#pragma once
// Lines of a stream (standard input) as they arrive, each handed out as
// soon as its line end is read: a live pipe shows every frame at once.
// Memory stays at one buffer however long a line: a longer one is reported
// as overlong, without its text.

#include <cstddef>
#include <string_view>
#include <vector>

class TStreamLines {
public:
    // bufferSize: how much one read takes (at least maxLineLength + 1).
    TStreamLines(int fd, std::size_t maxLineLength, std::size_t bufferSize = 1 << 16);
    // The next line without its line end; false at the end of the stream
    // or on a read error (Failed()). A last line without line end counts.
    bool Next(std::string_view& line, bool& overlong);
    bool Failed() const { return FError != 0; }
    int Error() const { return FError; } // errno of the failed read

private:
    bool Fill();

    int FFd;
    std::size_t FMax;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0, FEnd = 0; // unread bytes
    bool FEof = false;
    bool FDiscarding = false; // inside an overlong line
    int FError = 0;
};
