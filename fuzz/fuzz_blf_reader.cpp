// The BLF reader against any file (see LogReaderCheck.h); a file that does
// not hold its whole header is damaged, not an empty log.
// Input: the file.

#include "fuzz/LogReaderCheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("fuzz.blf");
    const QString& path = input.Write(data, size);
    fuzz::CheckLogReader(path, TLogFormat::Blf);
    const uint32_t headerSize =
        size >= 8 ? uint32_t(data[4] | data[5] << 8 | data[6] << 16 | uint32_t(data[7]) << 24) : 0;
    if (size < 8 || std::memcmp(data, "LOGG", 4) != 0 || headerSize < 72 || size < headerSize) {
        const auto reader = OpenLogReader(path, TLogFormat::Blf);
        TLogFrame frame;
        FUZZ_CHECK(!reader->Next(frame) && reader->DamagedAt() >= 0);
    }
    return 0;
}
