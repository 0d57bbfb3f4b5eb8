#pragma once
// When each row of the send list is due for its next automatic send. Times
// are nanoseconds of a monotonic clock the caller passes in, so the rules
// can be driven by a test's clock.
//
// The n-th send after a row's anchor is due at anchor + n * period: no
// error adds up, however late each single send goes out. A send that went
// out after its following deadline had passed too is counted late and the
// missed deadlines are dropped: one send, not a burst to catch up.

#include <cstdint>
#include <limits>
#include <vector>

struct TScheduleRow {
    uint32_t Key = 0;     // the same row keeps its key across updates
    int64_t PeriodNs = 0; // > 0
    bool Active = false;  // "Auto" and "General Auto Aktiv"
};

class TAutoSendSchedule {
public:
    static constexpr int64_t Never = std::numeric_limits<int64_t>::max();

    // The rows as they stand at now, in list order. A row that becomes
    // active is due at once, or, if it was paused, after what was left of
    // its period when it paused. A changed period counts from the row's last
    // send. Rows not listed any more are forgotten.
    void Update(const std::vector<TScheduleRow>& rows, int64_t now);

    // The earliest deadline of an active row; Never if none is active.
    int64_t NextDue() const;

    // Appends the indices (into the rows of the last Update) of every row
    // due at now, each once, and moves their deadlines on.
    void TakeDue(int64_t now, std::vector<std::size_t>& due);

    // Sends that went out after their following deadline had passed.
    uint64_t LateSends() const { return FLate; }

private:
    struct TState {
        uint32_t Key = 0;
        int64_t PeriodNs = 1;
        int64_t Anchor = 0; // deadline of send number 0
        int64_t Sends = 0;  // sends since the anchor
        bool Active = false;
        int64_t Remaining = 0; // while paused: time left to the next deadline
        int64_t Due() const { return Anchor + Sends * PeriodNs; }
    };
    std::vector<TState> FStates;
    uint64_t FLate = 0;
};
