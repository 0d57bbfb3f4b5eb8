#pragma once
// The automatic-send thread of the send list. It keeps its own copy of the
// rows, which the GUI thread replaces under a short lock whenever a row
// changes, sleeps until the next absolute deadline of the monotonic clock
// and hands every row due then to the adapter in one call; only the frames
// the adapter took count as sent. It never waits for the GUI thread: a busy
// or blocked GUI thread neither delays nor bunches sends. The GUI thread
// collects what was sent by polling.
//
// Rows with an interval are handed to the adapter to repeat by itself where
// it can (TTransmitPort::TransmitCyclic); the thread then only counts their
// sends on the same schedule.

#include "can/TransmitPort.h"
#include "traffic/core/AutoSendSchedule.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A bit field of a row's data that counts up by one with each automatic
// send and wraps at its length (an alive counter).
struct TCounterField {
    uint16_t StartBit = 0; // as the database gives it
    uint8_t Length = 0;    // 1..64
    bool BigEndian = false;
};

// One row as the thread sees it.
struct TAutoSendRow {
    uint32_t Key = 0;   // stays with the row while the list lives
    uint32_t Index = 0; // list index, for the protocol line
    TCanFrame Msg;
    uint32_t IntervalMs = 0; // 0: every millisecond
    bool Active = false;     // the row's "Auto" and "General Auto Aktiv"
    std::vector<TCounterField> Counters;
};

class TTimerThread {
public:
    // Sends remembered for the protocol between two collections; more are
    // only counted.
    static constexpr std::size_t MaxLoggedSends = 65536;

    // Starts the thread at once; port must outlive it.
    explicit TTimerThread(TTransmitPort& port);
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    // Ends the adapter's own repetitions and waits until the loop has ended.
    void Stop();

    // The rows as they now stand (GUI thread); takes effect for the next send.
    void SetRows(std::vector<TAutoSendRow> rows);

    // The sends the adapter took since the last call: appends their list
    // indices (up to MaxLoggedSends) and returns how many there were.
    uint64_t TakeSent(std::vector<uint32_t>& indices);

    uint64_t LateSends() const { return FLate.load(std::memory_order_relaxed); }
    // Rows the adapter repeats by itself at the moment.
    int CyclicRows() const { return FCyclicRows.load(std::memory_order_relaxed); }

private:
    struct TCyclic {
        bool Tried = false; // asked the adapter for this frame, interval and generation
        bool HandedOver = false;
        TCanFrame Msg;
        TCanFrame Given; // the frame as the GUI gave it last
        uint32_t IntervalMs = 0;
        uint32_t Generation = 0;
    };

    void Execute();
    void ApplyRows(std::vector<TAutoSendRow>& rows, std::vector<TCyclic>& cyclic,
                   std::vector<TAutoSendRow>& newRows);
    void EndCyclic(const std::vector<TAutoSendRow>& rows, std::vector<TCyclic>& cyclic);

    TTransmitPort& FPort;
    TAutoSendSchedule FSchedule; // thread only

    std::mutex FLock;
    std::condition_variable FWake;
    bool FTerminated = false;           // under FLock
    bool FRowsChanged = false;          // under FLock
    std::vector<TAutoSendRow> FNewRows; // under FLock
    std::vector<uint32_t> FSentLog;     // under FLock
    uint64_t FSentSinceTake = 0;        // under FLock
    std::atomic<uint64_t> FLate{0};
    std::atomic<int> FCyclicRows{0};
    std::thread FThread;
};

// The field's raw bits in a frame's length bytes of data; a field that does
// not fit in them reads 0 and is not written.
uint64_t FieldValue(const uint8_t* data, int length, const TCounterField& field);
void SetFieldValue(uint8_t* data, int length, const TCounterField& field, uint64_t value);
// Adds one to the counter field in data, wrapping at its length.
void IncrementCounterField(uint8_t* data, int length, const TCounterField& field);
