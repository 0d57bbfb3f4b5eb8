#include "replay/core/ReplaySource.h"

#include <algorithm>

namespace {
// A step back in the log's time longer than this is a new log joined on.
constexpr int64_t JoinedLogStepUs = 1'000'000;
// The shortest pass, so that a log of one frame does not loop at full speed.
constexpr int64_t MinPeriodUs = 1'000;
} // namespace

TReplaySource::TReplaySource(const QString& path, TReplaySelection selection)
    : FPath(path), FSelection(std::move(selection)) {}

bool TReplaySource::Open(QString& error) {
    FReader = OpenLogReader(FPath);
    if (FReader->OpenFailed()) {
        error = FReader->Error();
        return false;
    }
    FBytesTotal = FReader->BytesTotal();
    return true;
}

TLogCounts TReplaySource::LogCounts() const {
    return FReader ? FReader->Counts() : TLogCounts{};
}

bool TReplaySource::NextPass() {
    if (FPeriodUs < 0) {
        const int64_t from = std::max<int64_t>(FSelection.FromUs, 0);
        if (FSelection.ToUs >= 0) {
            FPeriodUs = FSelection.ToUs - from;
        } else {
            const int64_t gap = FPassFrames > 1 ? FPassLastUs / int64_t(FPassFrames - 1) : 0;
            FPeriodUs = FPassLastUs + gap;
        }
        FPeriodUs = std::max(FPeriodUs, MinPeriodUs);
    }
    if (FPassFrames == 0 || (FSelection.Rounds != 0 && FRound + 1 >= FSelection.Rounds))
        return false; // nothing in the selection's times: nothing to repeat
    FReader = OpenLogReader(FPath);
    if (FReader->OpenFailed()) {
        FError = FReader->Error();
        return false;
    }
    ++FRound;
    FRoundBaseUs += FPeriodUs;
    FRebaseUs = 0;
    FLastRelUs = 0;
    FHaveFirst = false;
    FPassFrames = 0;
    FPassOver = false;
    return true;
}

bool TReplaySource::Next(TReplayItem& item) {
    if (!FReader || !FError.isEmpty())
        return false;
    TLogFrame log;
    for (;;) {
        if (FPassOver || !FReader->Next(log)) {
            if (!FPassOver && !FReader->Error().isEmpty()) {
                FError = FReader->Error();
                return false;
            }
            if (!NextPass())
                return false;
            continue;
        }
        ++FCounts.Read;
        // The time from the log's first frame; a row without time stays
        // with the frame before it.
        int64_t rel = FLastRelUs;
        if (log.Timed) {
            if (!FHaveFirst) {
                FHaveFirst = true;
                FFirstUs = log.Frame.TimeUs;
            }
            rel = log.Frame.TimeUs - FFirstUs + FRebaseUs;
            if (rel < FLastRelUs) {
                if (FLastRelUs - rel > JoinedLogStepUs)
                    FRebaseUs += FLastRelUs - rel;
                rel = FLastRelUs;
            }
        }
        FLastRelUs = rel;
        if (FSelection.FromUs >= 0 && rel < FSelection.FromUs)
            continue;
        if (FSelection.ToUs >= 0 && rel >= FSelection.ToUs) {
            FPassOver = true; // the log is in time order: nothing later comes back
            continue;
        }
        const int64_t offset = rel - std::max<int64_t>(FSelection.FromUs, 0);
        ++FPassFrames;
        FPassLastUs = offset;
        if (!FSelection.Filter.Pass(log.Frame)) {
            ++FCounts.Filtered;
            continue;
        }
        if (!FSelection.NamedMap.empty() && !FNamesLooked.test(log.Frame.Channel)) {
            FNamesLooked.set(log.Frame.Channel);
            if (const TLogChannel* c = FReader->ChannelTable().Find(log.Frame.Channel))
                for (const auto& [name, target] : FSelection.NamedMap)
                    if (!c->Name.isEmpty() && c->Name.compare(name, Qt::CaseInsensitive) == 0)
                        FSelection.Map.Set(log.Frame.Channel, target);
        }
        const int target = FSelection.Map.Target(log.Frame.Channel);
        if (target == TChannelMap::None) {
            ++FCounts.Unmapped;
            continue;
        }
        if (log.Frame.Fd() && !FSelection.FdChannels.test(std::size_t(target))) {
            ++FCounts.NoFd;
            continue;
        }
        item.Frame = log.Frame;
        item.Frame.Channel = uint8_t(target);
        item.Frame.Flags &= uint8_t(~MsgFlagTx);
        item.OffsetUs = FRoundBaseUs + offset;
        item.PassUs = offset;
        item.FilePos = FReader->BytesDone();
        item.Round = FRound;
        return true;
    }
}
