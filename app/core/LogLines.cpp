#include "app/core/LogLines.h"

#include <algorithm>

TLogLines::TLogLines(int maxRoutine, int maxNotable)
    : FMaxRoutine(std::max(1, maxRoutine)), FMaxNotable(std::max(0, maxNotable)) {}

void TLogLines::Append(const QString& text, TLogLineKind kind) {
    FTexts.append(text);
    FKinds.push_back(kind);
    FNumbers.push_back(FNext++);
    ++(kind == TLogLineKind::Routine ? FRoutine : FNotable);
}

void TLogLines::Append(const TLogLines& other) {
    for (qsizetype i = 0; i < other.Size(); ++i)
        Append(other.Text(i), other.Kind(i));
}

qsizetype TLogLines::Trim() {
    qsizetype dropRoutine = std::max<qsizetype>(0, FRoutine - FMaxRoutine);
    qsizetype dropNotable = std::max<qsizetype>(0, FNotable - FMaxNotable);
    const qsizetype dropped = dropRoutine + dropNotable;
    if (dropped == 0)
        return 0;
    FRoutine -= dropRoutine;
    FNotable -= dropNotable;
    // The usual case, only routine lines to drop and they lead: the lists
    // just move their start.
    qsizetype lead = 0;
    while (lead < dropRoutine && FKinds[std::size_t(lead)] == TLogLineKind::Routine)
        ++lead;
    if (lead < dropRoutine || dropNotable > 0) {
        // One pass that keeps the rest in order.
        qsizetype out = 0;
        for (qsizetype in = 0; in < FTexts.size(); ++in) {
            const TLogLineKind kind = FKinds[std::size_t(in)];
            qsizetype& drop = kind == TLogLineKind::Routine ? dropRoutine : dropNotable;
            if (drop > 0) {
                --drop;
                continue;
            }
            if (out != in) {
                FTexts[out] = std::move(FTexts[in]);
                FKinds[std::size_t(out)] = kind;
                FNumbers[std::size_t(out)] = FNumbers[std::size_t(in)];
            }
            ++out;
        }
        lead = 0;
        FTexts.resize(out);
        FKinds.resize(std::size_t(out));
        FNumbers.resize(std::size_t(out));
    }
    FTexts.remove(0, lead);
    FKinds.erase(FKinds.begin(), FKinds.begin() + lead);
    FNumbers.erase(FNumbers.begin(), FNumbers.begin() + lead);
    return dropped;
}

void TLogLines::Clear() {
    FTexts.clear();
    FKinds.clear();
    FNumbers.clear();
    FRoutine = FNotable = 0;
}

qsizetype TLogLines::IndexOf(int64_t number) const {
    return std::lower_bound(FNumbers.begin(), FNumbers.end(), number) - FNumbers.begin();
}
