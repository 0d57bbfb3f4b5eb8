#include "traffic/core/ProtokollView.h"

#include <algorithm>
#include <limits>

// Listed rows are offsets from the start of their pass, which never spans
// more rows than the store keeps.
static_assert(TProtokollStore::DefaultBound <= std::numeric_limits<uint32_t>::max());

void TProtokollView::ShowAll(const TProtokollStore& store) {
    std::vector<uint32_t>().swap(FShown);
    std::vector<uint32_t>().swap(FNext);
    FBase = 0;
    FTailFrom = store.FirstSeq();
    FRunning = false;
    FFilter = TFrameFilter();
}

void TProtokollView::Start(const TProtokollStore& store, const TFrameFilter& filter) {
    if (!filter.Active()) {
        ShowAll(store);
        return;
    }
    FFilter = filter;
    std::vector<uint32_t>().swap(FNext);
    FPassFrom = FPassAt = store.FirstSeq();
    FPassEnd = store.EndSeq();
    FRunning = true;
}

bool TProtokollView::Step(const TProtokollStore& store, std::size_t rows) {
    if (!FRunning)
        return false;
    const uint64_t first = store.FirstSeq();
    FPassAt = std::max(FPassAt, first); // rows that fell out meanwhile are not looked at
    const uint64_t end = std::min<uint64_t>(FPassEnd, FPassAt + rows);
    for (; FPassAt < end; ++FPassAt)
        if (FFilter.Pass(store.Row(std::size_t(FPassAt - first))))
            FNext.push_back(uint32_t(FPassAt - FPassFrom));
    if (FPassAt < FPassEnd)
        return true;

    FShown.swap(FNext);
    std::vector<uint32_t>().swap(FNext);
    FBase = FPassFrom;
    FTailFrom = FPassEnd;
    // The rows shown up to the end of the pass join the rows kept since.
    while (!FShown.empty() && FBase + FShown.back() + 1 == FTailFrom) {
        FShown.pop_back();
        --FTailFrom;
    }
    if (FShown.capacity() > FShown.size() + FShown.size() / 2 + 1024)
        FShown.shrink_to_fit();
    FRunning = false;
    FFilter = TFrameFilter();
    return false;
}

double TProtokollView::Progress() const {
    if (!FRunning || FPassEnd <= FPassFrom)
        return 1.0;
    return double(std::min(FPassAt, FPassEnd) - FPassFrom) / double(FPassEnd - FPassFrom);
}

std::size_t TProtokollView::ListHead(uint64_t firstSeq) const {
    if (FShown.empty() || firstSeq <= FBase)
        return 0;
    const uint64_t offset = firstSeq - FBase;
    if (offset > std::numeric_limits<uint32_t>::max())
        return FShown.size();
    return std::size_t(std::lower_bound(FShown.begin(), FShown.end(), uint32_t(offset)) - FShown.begin());
}

std::size_t TProtokollView::Count(const TProtokollStore& store) const {
    const uint64_t first = store.FirstSeq();
    return FShown.size() - ListHead(first) + std::size_t(store.EndSeq() - TailStart(first));
}

uint64_t TProtokollView::Seq(const TProtokollStore& store, std::size_t row) const {
    const uint64_t first = store.FirstSeq();
    const std::size_t head = ListHead(first);
    const std::size_t listed = FShown.size() - head;
    return row < listed ? FBase + FShown[head + row] : TailStart(first) + (row - listed);
}

bool TProtokollView::RowOf(const TProtokollStore& store, uint64_t seq, std::size_t& row) const {
    const uint64_t first = store.FirstSeq();
    if (seq < first || seq >= store.EndSeq())
        return false;
    const std::size_t head = ListHead(first);
    const uint64_t tail = TailStart(first);
    if (seq >= tail) {
        row = FShown.size() - head + std::size_t(seq - tail);
        return true;
    }
    if (seq < FBase)
        return false;
    const auto begin = FShown.begin() + std::ptrdiff_t(head);
    const auto it = std::lower_bound(begin, FShown.end(), uint32_t(seq - FBase));
    if (it == FShown.end() || FBase + *it != seq)
        return false;
    row = std::size_t(it - begin);
    return true;
}

std::size_t TProtokollView::RowAtOrAfter(const TProtokollStore& store, uint64_t seq) const {
    const uint64_t first = store.FirstSeq();
    seq = std::max(seq, first);
    const std::size_t head = ListHead(first);
    const std::size_t listed = FShown.size() - head;
    const uint64_t tail = TailStart(first);
    if (seq >= tail)
        return listed + std::size_t(std::min(seq, store.EndSeq()) - tail);
    const auto begin = FShown.begin() + std::ptrdiff_t(head);
    if (seq <= FBase)
        return 0;
    return std::size_t(std::lower_bound(begin, FShown.end(), uint32_t(seq - FBase)) - begin);
}

void TProtokollView::Trim(const TProtokollStore& store) {
    const std::size_t head = ListHead(store.FirstSeq());
    if (head == 0)
        return;
    if (head == FShown.size()) {
        std::vector<uint32_t>().swap(FShown);
        return;
    }
    // Moved up only when that gives back a good part: the cost stays a
    // fraction of the rows that fell out.
    if (head >= 65536 && head >= FShown.size() / 2) {
        FShown.erase(FShown.begin(), FShown.begin() + std::ptrdiff_t(head));
        if (FShown.capacity() > 2 * FShown.size())
            FShown.shrink_to_fit();
    }
}
