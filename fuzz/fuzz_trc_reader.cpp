// The TRC reader against any file (see OwnFormatCheck.h).
// Input: the file.

#include "fuzz/OwnFormatCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("fuzz.trc");
    fuzz::CheckOwnFormat(input.Write(data, size), TLogFormat::Trc, ".trc");
    return 0;
}
