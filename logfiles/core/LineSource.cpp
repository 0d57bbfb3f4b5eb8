/*
 * Cuts a file into lines while copying few of them. A line that lies whole inside the current
 * chunk is handed out as a view into it; one that crosses a chunk edge is gathered in FPending
 * first. Next() drives this and calls Fill() when FRest runs out. A returned view points into
 * these buffers, so it holds only until the following Next().
 */
#include "logfiles/core/LineSource.h"

#include "candump/CandumpLine.h"

namespace {

constexpr qint64 ChunkSize = 1 << 20;
constexpr qsizetype MaxLineLength = qsizetype(candump::MaxLineLength);

} // namespace

TLineSource::TLineSource(const QString& path) : FFile(path) {
    FOpen = FFile.open(QIODevice::ReadOnly);
    FSize = FOpen ? FFile.size() : 0;
}

bool TLineSource::Fill() {
    if (FEof)
        return false;
    FChunk.resize(ChunkSize);
    const qint64 got = FFile.read(FChunk.data(), ChunkSize);
    if (got <= 0) {
        FReadFailed = got < 0;
        FEof = true;
        return false;
    }
    FDone += got;
    FRest = QByteArrayView(FChunk.constData(), got);
    return true;
}

bool TLineSource::Next(QByteArrayView& line, bool& overlong) {
    if (!FOpen)
        return false;
    if (FPendingUsed) {
        FPending.resize(0);
        FPendingUsed = false;
    }
    for (;;) {
        const qsizetype nl = FRest.indexOf('\n');
        if (nl >= 0) {
            const QByteArrayView piece = FRest.first(nl);
            FRest = FRest.sliced(nl + 1);
            if (FPending.isEmpty() && !FPendingOverlong) {
                overlong = piece.size() > MaxLineLength;
                line = overlong ? QByteArrayView() : piece;
                return true;
            }
            // A line that began in the chunk before.
            overlong = FPendingOverlong || FPending.size() + piece.size() > MaxLineLength;
            FPendingOverlong = false;
            if (!overlong)
                FPending.append(piece);
            line = overlong ? QByteArrayView() : QByteArrayView(FPending);
            FPendingUsed = true;
            return true;
        }
        // The rest has no line end and must be copied before Fill() overwrites the chunk. Past the
        // limit the bytes are dropped and the flag alone stays, which bounds the memory.
        if (!FPendingOverlong) {
            FPending.append(FRest);
            if (FPending.size() > MaxLineLength) {
                FPendingOverlong = true;
                FPending.resize(0);
            }
        }
        FRest = {};
        if (!Fill()) {
            // A last line without a line end is still handed out; a file that ends in '\n' yields
            // no extra empty line.
            if (FPending.isEmpty() && !FPendingOverlong)
                return false;
            overlong = FPendingOverlong;
            FPendingOverlong = false;
            line = overlong ? QByteArrayView() : QByteArrayView(FPending);
            FPendingUsed = true;
            return true;
        }
    }
}
