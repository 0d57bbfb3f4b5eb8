#include "brellapi/SimBus.h"

#include <algorithm>

namespace brellsim {

void SimBus::Open(std::unique_ptr<TrafficSource> source) {
    FSource = std::move(source);
    FStarted = false;
    FStartNs = FFreeNs = 0;
    FPending.clear();
    FAppPending = 0;
}

void SimBus::Close() {
    FSource.reset();
    FStarted = false;
    FPending.clear();
    FAppPending = 0;
}

void SimBus::Start(int64_t nowNs) {
    if (FStarted)
        return;
    FStarted = true;
    FStartNs = FFreeNs = nowNs;
}

int64_t SimBus::FillFrameNs() const {
    return FStarted && FSource && FSource->FillsBus() ? FrameNs(FSource->PeekFill()) : 0;
}

int64_t SimBus::FrameNs(const TCanMsg& msg) const {
    return static_cast<int64_t>(FrameBits(msg)) * 1'000'000 / FKbits;
}

void SimBus::Stamp(TCanMsg& msg, int64_t ns) {
    msg.TimeSec = static_cast<uint32_t>(ns / 1'000'000'000);
    msg.TimeUSec = static_cast<uint32_t>((ns / 1000) % 1'000'000);
}

void SimBus::Advance(int64_t nowNs, bool moving, RxFifo& fifo) {
    if (!FStarted)
        return;
    FFresh.clear();
    if (FSource)
        FSource->Due(nowNs - FStartNs, FFresh);
    if (!moving) {
        FFreeNs = nowNs;
        return;
    }
    // The source's frames join the queue at their own time, so a late call
    // sees the queue as the bus saw it then.
    if (!std::is_sorted(FFresh.begin(), FFresh.end(),
                        [](const TimedFrame& a, const TimedFrame& b) { return a.ReadyNs < b.ReadyNs; }))
        std::stable_sort(FFresh.begin(), FFresh.end(),
                         [](const TimedFrame& a, const TimedFrame& b) { return a.ReadyNs < b.ReadyNs; });
    for (const TimedFrame& f : FFresh) {
        const int64_t ready = f.ReadyNs + FStartNs;
        Carry(ready, fifo);
        if (FPending.size() - FAppPending >= SourceQueueLimit) {
            ++FSourceDropped;
            continue;
        }
        FPending.push_back({{ready, f.Msg}, false});
    }
    Carry(nowNs, fifo);
}

void SimBus::Carry(int64_t untilNs, RxFifo& fifo) {
    const bool fills = FSource && FSource->FillsBus();
    for (;;) {
        // At each frame boundary a waiting frame goes first; a source that
        // fills the bus takes every gap, so the bus never idles.
        const bool queued = !FPending.empty() && (!fills || FPending.front().Frame.ReadyNs <= FFreeNs);
        if (!queued && !fills)
            return;
        const TCanMsg& next = queued ? FPending.front().Frame.Msg : FSource->PeekFill();
        const int64_t start = queued ? std::max(FFreeNs, FPending.front().Frame.ReadyNs) : FFreeNs;
        const int64_t end = start + FrameNs(next);
        if (end > untilNs)
            return; // still on the bus (or not begun): it stays the next one
        FFreeNs = end;
        ++FFramesOnBus;
        if (!queued) {
            TCanMsg msg = next;
            FSource->TakeFill();
            Stamp(msg, end);
            fifo.Push(msg);
            continue;
        }
        Pending p = FPending.front();
        FPending.pop_front();
        Stamp(p.Frame.Msg, end);
        if (!p.FromApplication) {
            fifo.Push(p.Frame.Msg);
            continue;
        }
        // The adapter does not receive its own frames; the source may answer.
        --FAppPending;
        ++FTxOnBus;
        if (FSource) {
            FReplies.clear();
            FSource->Transmitted(p.Frame.Msg, end - FStartNs, FReplies);
            for (const TimedFrame& r : FReplies)
                FPending.push_back({{r.ReadyNs + FStartNs, r.Msg}, false});
        }
    }
}

bool SimBus::Transmit(const TCanMsg& msg, int64_t nowNs, uint32_t txLimit) {
    if (FAppPending >= txLimit)
        return false;
    FPending.push_back({{nowNs, msg}, true});
    ++FAppPending;
    return true;
}

void SimBus::ClearTransmit() {
    FPending.erase(
        std::remove_if(FPending.begin(), FPending.end(), [](const Pending& p) { return p.FromApplication; }),
        FPending.end());
    FAppPending = 0;
}

void SimBus::ClearQueue() {
    FPending.clear();
    FAppPending = 0;
}

void SimBus::Resume(int64_t nowNs) {
    FFreeNs = std::max(FFreeNs, nowNs);
}

} // namespace brellsim
