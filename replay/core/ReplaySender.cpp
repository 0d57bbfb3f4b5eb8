#include "replay/core/ReplaySender.h"

TReplaySender::TReplaySender(TTransmitPort& port, TReplayFeed& feed, TReplaySentSink* sink)
    : FPort(port), FFeed(feed), FSink(sink) {
    FPending.reserve(MaxBatch);
    FBatch.reserve(MaxBatch);
    FSentFrames.reserve(MaxBatch);
}

void TReplaySender::Start(int64_t now, double speed) {
    FSchedule.Start(now, speed);
    FPending.clear();
    FSent = 0;
    FLastOffsetUs = FLastPassUs = FLastFilePos = 0;
    FLastRound = 0;
    FRefusedSince = -1;
}

void TReplaySender::Take(const TReplayItem& item, int64_t now) {
    TPending p;
    p.Item = item;
    p.Late = FSchedule.CatchUp(item.OffsetUs, now);
    FPending.push_back(p);
}

TReplayStep TReplaySender::Step(int64_t now) {
    if (FSchedule.Paused())
        return {TReplayStep::TKind::Paused, 0};
    // A frame refused before may have fallen far behind meanwhile.
    if (!FPending.empty() && FSchedule.CatchUp(FPending.front().Item.OffsetUs, now))
        FPending.front().Late = true;
    while (FPending.size() < std::size_t(MaxBatch)) {
        const TReplayItem* next = FFeed.Front();
        if (!next || FSchedule.Due(next->OffsetUs) > now)
            break;
        Take(*next, now);
        FFeed.PopFront();
    }
    // Those still due (the start may have moved on since they were taken).
    std::size_t due = 0;
    while (due < FPending.size() && FSchedule.Due(FPending[due].Item.OffsetUs) <= now)
        ++due;
    if (due == 0) {
        if (!FPending.empty())
            return {TReplayStep::TKind::At, FSchedule.Due(FPending.front().Item.OffsetUs)};
        if (const TReplayItem* next = FFeed.Front())
            return {TReplayStep::TKind::At, FSchedule.Due(next->OffsetUs)};
        return {FFeed.Ended() ? TReplayStep::TKind::Done : TReplayStep::TKind::NoFrames, 0};
    }

    FBatch.clear();
    for (std::size_t i = 0; i < due; ++i)
        FBatch.push_back(FPending[i].Item.Frame);
    const int32_t taken = std::max(0, FPort.Transmit(FBatch.data(), int32_t(FBatch.size())));
    FSentFrames.clear();
    for (int32_t i = 0; i < taken; ++i) {
        const TPending& p = FPending[std::size_t(i)];
        FSchedule.Sent(p.Item.OffsetUs, now, p.Late);
        FSentFrames.push_back(p.Item.Frame);
    }
    if (taken > 0) {
        const TReplayItem& last = FPending[std::size_t(taken - 1)].Item;
        FLastOffsetUs = last.OffsetUs;
        FLastPassUs = last.PassUs;
        FLastFilePos = last.FilePos;
        FLastRound = last.Round;
        FSent += uint64_t(taken);
        if (FSink)
            FSink->Sent(FSentFrames.data(), taken, now);
        FPending.erase(FPending.begin(), FPending.begin() + taken);
    }
    if (taken > 0)
        FRefusedSince = -1;
    else if (FRefusedSince < 0)
        FRefusedSince = now;
    if (taken < int32_t(due))
        return {TReplayStep::TKind::At, now + RetryNs};
    return {TReplayStep::TKind::At, now}; // more may be due already
}
