#pragma once
// Binary logs (".blf") written as a stream: the file header, then log
// containers of whole objects, zlib-compressed, about 128 KiB each before
// compression. Flush() completes the container being filled and brings the
// header's counts and sizes up to date, so the file reads to its last
// flushed container even when it is cut later (a recording still going, a
// program that ended abruptly). Classic frames become CAN message objects,
// CAN FD frames FD message objects of their own length; channels numbered
// from 1, the direction kept.

#include "logfiles/core/LogFile.h"
#include "logfiles/core/WriteTarget.h"

#include <QByteArray>
#include <memory>
#include <vector>

struct TBlfDeflate;

class TBlfWriter final : public TLogWriter {
public:
    // Whole: the file appears at Finish(); Live: written in place, readable
    // up to the last Flush().
    TBlfWriter(const QString& path, TRxLogStyle style, TWriteTarget::TMode mode = TWriteTarget::TMode::Whole);
    ~TBlfWriter() override;

    using TLogWriter::Write;
    bool Write(const TCanFrame& frame) override;
    bool Flush() override;
    QString Finish() override;
    QString Reason() const override { return FFile.Reason(); }
    int64_t Bytes() const override { return FFile.Size(); }

    uint64_t Objects() const { return FObjects; }

private:
    void Start(int64_t firstUs);
    QByteArray Header() const;

    TWriteTarget FFile;
    TRxLogStyle FStyle;
    bool FStarted = false;
    int64_t FOriginUs = 0;   // what object stamps count from
    int64_t FStartMs = -1;   // the header's start, -1: none (no calendar time)
    int64_t FLastUs = 0;     // the last frame's time, for the header's end
    uint64_t FObjects = 0;   // objects in containers written
    uint64_t FPending = 0;   // objects in FContainer
    uint64_t FPlainSize = 0; // the file's size were no container compressed
    std::vector<uint8_t> FContainer;
    std::vector<uint8_t> FPacked;
    std::vector<uint8_t> FOut; // a container as it goes to the file
    std::unique_ptr<TBlfDeflate> FDeflate;
};
