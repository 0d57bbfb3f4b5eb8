// Captures through libpcap and our reading of its packets and of the
// file's framing, against any file (see OwnFormatCheck.h).
// Input: the file (pcap or pcapng).

#include "fuzz/OwnFormatCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("fuzz.pcap");
    fuzz::CheckOwnFormat(input.Write(data, size), TLogFormat::Pcap, ".pcap");
    return 0;
}
