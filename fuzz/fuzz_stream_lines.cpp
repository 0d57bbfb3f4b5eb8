// Standard input's line reader: whatever pieces a pipe hands over, the lines
// are those of the whole input, each overlong exactly when it passes the
// limit, and memory stays at the one buffer.
// Input: the first byte chooses the line limit, the second the size of the
// pieces written into the pipe; the rest is the stream.

#include "cli/core/StreamLines.h"
#include "fuzz/FuzzSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace {

struct TLine {
    std::string Text;
    bool Overlong;
    bool operator==(const TLine&) const = default;
};

std::vector<TLine> Reference(const char* data, size_t size, size_t max) {
    std::vector<TLine> lines;
    size_t begin = 0;
    while (begin < size) {
        size_t end = begin;
        while (end < size && data[end] != '\n')
            ++end;
        const bool overlong = end - begin > max;
        lines.push_back({overlong ? std::string() : std::string(data + begin, end - begin), overlong});
        begin = end + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t max = 1 + data[0] % 40, piece = 1 + data[1] % 97;
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    int fds[2];
    FUZZ_CHECK(pipe(fds) == 0);
    std::thread writer([&] {
        for (size_t at = 0; at < length; at += piece)
            FUZZ_CHECK(write(fds[1], bytes + at, std::min(piece, length - at)) > 0);
        close(fds[1]);
    });
    TStreamLines reader(fds[0], max, max + 1 + data[1] % 7);
    std::vector<TLine> got;
    std::string_view line;
    bool overlong;
    while (reader.Next(line, overlong))
        got.push_back({std::string(line), overlong});
    writer.join();
    close(fds[0]);
    FUZZ_CHECK(!reader.Failed());
    FUZZ_CHECK(got == Reference(bytes, length, max));
    return 0;
}
