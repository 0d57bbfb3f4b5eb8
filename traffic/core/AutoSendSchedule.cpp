#include "traffic/core/AutoSendSchedule.h"

#include <algorithm>
#include <unordered_map>

void TAutoSendSchedule::Update(const std::vector<TScheduleRow>& rows, int64_t now) {
    std::unordered_map<uint32_t, const TState*> old;
    old.reserve(FStates.size());
    for (const TState& s : FStates)
        old.emplace(s.Key, &s);
    std::vector<TState> states;
    states.reserve(rows.size());
    for (const TScheduleRow& r : rows) {
        const int64_t period = std::max<int64_t>(r.PeriodNs, 1);
        const auto found = old.find(r.Key);
        TState s;
        if (found == old.end()) {
            s.Key = r.Key;
            s.PeriodNs = period;
            s.Anchor = now;
            s.Active = r.Active;
            states.push_back(s);
            continue;
        }
        s = *found->second;
        if (s.Active && r.Active) {
            if (period != s.PeriodNs) {
                if (s.Sends > 0) {
                    s.Anchor = s.Due() - s.PeriodNs; // the last send
                    s.Sends = 1;
                }
                s.PeriodNs = period;
                if (s.Due() < now) {
                    s.Anchor = now;
                    s.Sends = 0;
                }
            }
        } else if (s.Active) {
            s.Remaining = std::min(std::max<int64_t>(s.Due() - now, 0), period);
            s.PeriodNs = period;
        } else if (r.Active) {
            s.PeriodNs = period;
            s.Anchor = now + std::min(s.Remaining, period);
            s.Sends = 0;
        } else {
            s.PeriodNs = period;
            s.Remaining = std::min(s.Remaining, period);
        }
        s.Active = r.Active;
        states.push_back(s);
    }
    FStates = std::move(states);
}

int64_t TAutoSendSchedule::NextDue() const {
    int64_t next = Never;
    for (const TState& s : FStates)
        if (s.Active)
            next = std::min(next, s.Due());
    return next;
}

void TAutoSendSchedule::TakeDue(int64_t now, std::vector<std::size_t>& due) {
    for (std::size_t i = 0; i < FStates.size(); ++i) {
        TState& s = FStates[i];
        if (!s.Active || s.Due() > now)
            continue;
        due.push_back(i);
        ++s.Sends;
        if (s.Due() <= now) {
            ++FLate;
            s.Sends = (now - s.Anchor) / s.PeriodNs + 1;
        }
    }
}
