// The reader of candump logs and receive-log rows against any file (see
// LogReaderCheck.h): interface names numbered, CAN FD frames and channels
// of the rows read.
// Input: the file.

#include "fuzz/LogReaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("fuzz.log");
    fuzz::CheckLogReader(input.Write(data, size), TLogFormat::Candump);
    return 0;
}
