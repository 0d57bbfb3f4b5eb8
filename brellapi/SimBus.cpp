#include "brellapi/SimBus.h"

#include <algorithm>

namespace brellsim {

void SimBus::Attach(Node& node, int64_t nowNs) {
    Advance(nowNs);
    if (FNodes.empty())
        FFreeNs = nowNs;
    node.AppPending = node.SourcePending = 0;
    node.SourceStarted = false;
    FNodes.push_back(&node);
}

void SimBus::Detach(Node& node, int64_t nowNs) {
    Advance(nowNs);
    Drop(node, false);
    FNodes.erase(std::remove(FNodes.begin(), FNodes.end(), &node), FNodes.end());
    node.Source.reset();
    node.SourceStarted = false;
    node.Receiving = false;
}

void SimBus::StartSource(Node& node, int64_t nowNs) {
    if (node.SourceStarted)
        return;
    Advance(nowNs);
    node.SourceStarted = true;
    node.SourceStartNs = nowNs;
    if (!Moving())
        FFreeNs = std::max(FFreeNs, nowNs);
}

bool SimBus::Moving() const {
    return std::any_of(FNodes.begin(), FNodes.end(), [](const Node* n) { return n->Receiving; });
}

SimBus::Node* SimBus::Filler() const {
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        Node* n = FNodes[(FFillTurn + i) % FNodes.size()];
        if (n->SourceStarted && n->Source && n->Source->FillsBus() &&
            (IsFd() || !brellsim::IsFd(n->Source->PeekFill())))
            return n;
    }
    return nullptr;
}

int64_t SimBus::FillFrameNs() const {
    const Node* filler = Moving() ? Filler() : nullptr;
    return filler ? FrameNs(filler->Source->PeekFill()) : 0;
}

int64_t SimBus::FrameNs(const TCanFdMsg& msg) const {
    return frames::FrameTimeNs(ShapeOf(msg), FKbits * 1000, FDataKbits * 1000);
}

void SimBus::Advance(int64_t nowNs) {
    FFresh.clear();
    for (Node* n : FNodes) {
        if (!n->SourceStarted || !n->Source)
            continue;
        FDue.clear();
        n->Source->Due(nowNs - n->SourceStartNs, FDue);
        for (const TimedFrame& f : FDue)
            FFresh.push_back({{f.ReadyNs + n->SourceStartNs, f.Msg}, n});
    }
    if (!Moving()) {
        FFreeNs = std::max(FFreeNs, nowNs);
        return;
    }
    // The sources' frames join the queue at their own time, so a late call
    // sees the queue as the bus saw it then.
    const auto earlier = [](const Fresh& a, const Fresh& b) { return a.Frame.ReadyNs < b.Frame.ReadyNs; };
    if (!std::is_sorted(FFresh.begin(), FFresh.end(), earlier))
        std::stable_sort(FFresh.begin(), FFresh.end(), earlier);
    for (const Fresh& f : FFresh) {
        Carry(f.Frame.ReadyNs);
        // A classic bus cannot carry an FD frame (its rates changed since the source began).
        if (f.Owner->SourcePending >= SourceQueueLimit || (brellsim::IsFd(f.Frame.Msg) && !IsFd())) {
            ++f.Owner->SourceDropped;
            continue;
        }
        ++f.Owner->SourcePending;
        FPending.push_back({f.Frame, f.Owner, false});
    }
    Carry(nowNs);
}

void SimBus::Deliver(const TCanFdMsg& msg, int64_t endNs, const Node* sender) {
    for (Node* n : FNodes) {
        ++n->FramesOnBus;
        if (n == sender || !n->Receiving)
            continue;
        TCanFdMsg m = msg;
        SetTime(m, (endNs - n->OpenedNs) / 1000);
        n->Fifo->Push(m);
    }
}

void SimBus::Carry(int64_t untilNs) {
    for (;;) {
        // At each frame boundary a waiting frame goes first; a source that
        // fills the bus takes every gap, so the bus never idles.
        Node* filler = Filler();
        const bool queued = !FPending.empty() && (!filler || FPending.front().Frame.ReadyNs <= FFreeNs);
        if (!queued && !filler)
            return;
        const TCanFdMsg& next = queued ? FPending.front().Frame.Msg : filler->Source->PeekFill();
        const int64_t start = queued ? std::max(FFreeNs, FPending.front().Frame.ReadyNs) : FFreeNs;
        const int64_t end = start + FrameNs(next);
        if (end > untilNs)
            return; // still on the bus (or not begun): it stays the next one
        FFreeNs = end;
        if (!queued) {
            const TCanFdMsg msg = next;
            filler->Source->TakeFill();
            FFillTurn = (FFillTurn + 1) % FNodes.size();
            Deliver(msg, end, nullptr);
            continue;
        }
        const Pending p = FPending.front();
        FPending.pop_front();
        if (!p.FromApplication) {
            --p.Owner->SourcePending;
            Deliver(p.Frame.Msg, end, nullptr);
            continue;
        }
        --p.Owner->AppPending;
        ++p.Owner->TxOnBus;
        Deliver(p.Frame.Msg, end, p.Owner);
        // The sources on the bus may answer.
        for (Node* n : FNodes) {
            if (!n->SourceStarted || !n->Source)
                continue;
            FReplies.clear();
            n->Source->Transmitted(p.Frame.Msg, end - n->SourceStartNs, FReplies);
            for (const TimedFrame& r : FReplies) {
                ++n->SourcePending;
                FPending.push_back({{r.ReadyNs + n->SourceStartNs, r.Msg}, n, false});
            }
        }
    }
}

bool SimBus::Transmit(Node& from, const TCanFdMsg& msg, int64_t nowNs, uint32_t txLimit) {
    if (from.AppPending >= txLimit)
        return false;
    FPending.push_back({{nowNs, msg}, &from, true});
    ++from.AppPending;
    return true;
}

void SimBus::Drop(const Node& node, bool applicationOnly) {
    FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                  [&](const Pending& p) {
                                      return p.Owner == &node && (p.FromApplication || !applicationOnly);
                                  }),
                   FPending.end());
}

void SimBus::ClearTransmit(Node& node) {
    Drop(node, true);
    node.AppPending = 0;
}

void SimBus::ClearQueue(Node& node) {
    Drop(node, false);
    node.AppPending = node.SourcePending = 0;
}

void SimBus::Resume(int64_t nowNs) {
    FFreeNs = std::max(FFreeNs, nowNs);
}

} // namespace brellsim
