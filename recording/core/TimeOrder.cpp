#include "recording/core/TimeOrder.h"

#include <algorithm>

void TTimeOrder::Add(const TCanFrame& frame) {
    const std::size_t s = SourceOf(frame);
    TSource& source = FSources[s];
    if (source.Next == source.Frames.size())
        FActive.push_back(uint16_t(s));
    source.Frames.push_back(frame);
    ++FHeld;
}

int TTimeOrder::Oldest() const {
    int best = -1;
    int64_t bestUs = 0;
    for (uint16_t s : FActive) {
        const TSource& source = FSources[s];
        const int64_t us = source.Frames[source.Next].TimeUs;
        if (best < 0 || us < bestUs) {
            best = s;
            bestUs = us;
        }
    }
    return best;
}

void TTimeOrder::Release(int64_t nowUs, bool all, std::vector<TCanFrame>& out) {
    out.clear();
    const int64_t cutUs = nowUs - FHoldUs;
    for (;;) {
        const int s = Oldest();
        if (s < 0)
            break;
        TSource& source = FSources[std::size_t(s)];
        const TCanFrame& f = source.Frames[source.Next];
        if (!all && f.TimeUs > cutUs && FHeld <= FMaxHeld)
            break;
        out.push_back(f);
        --FHeld;
        if (++source.Next == source.Frames.size()) {
            // Emptied: its room is used again from the front.
            source.Frames.clear();
            source.Next = 0;
            FActive.erase(std::find(FActive.begin(), FActive.end(), uint16_t(s)));
        }
    }
    // Sources that keep frames back move them to the front now and then,
    // so a busy one does not grow without end.
    for (uint16_t s : FActive) {
        TSource& source = FSources[s];
        if (source.Next > 4096 && source.Next * 2 > source.Frames.size()) {
            source.Frames.erase(source.Frames.begin(), source.Frames.begin() + std::ptrdiff_t(source.Next));
            source.Next = 0;
        }
    }
}
