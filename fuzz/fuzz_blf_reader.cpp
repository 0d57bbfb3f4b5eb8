// The BLF reader against any file (see LogReaderCheck.h).
// Input: the file.

#include "fuzz/LogReaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("fuzz.blf");
    fuzz::CheckLogReader(input.Write(data, size), TLogFormat::Blf);
    return 0;
}
