#pragma once
// Binary logs (".blf"): the file header, then objects, most of them inside
// log containers that are zlib-compressed or stored. Read are the CAN
// message objects (the older and the newer one); error frames and CAN FD
// objects are counted, other objects skipped by their size. A damaged file
// gives its frames up to the damage and says where it stopped.

#include "logfiles/core/LogFile.h"

#include <QFile>
#include <vector>

class TBlfReader : public TLogReader {
public:
    explicit TBlfReader(const QString& path);
    bool Next(TLogFrame& frame) override;

private:
    bool ReadHeader();
    // Refills FData from the next container; false at the end or damage.
    bool NextContainer();
    bool Damaged(int64_t at, const QString& what);

    QFile FFile;
    int64_t FStartUs = 0;       // the measurement's start, since 1970
    std::vector<uint8_t> FData; // uncompressed objects, FPos the next one
    std::size_t FPos = 0;
    std::vector<uint8_t> FCompressed;
    bool FEnd = false;
};
