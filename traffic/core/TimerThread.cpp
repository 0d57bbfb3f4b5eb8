#include "traffic/core/TimerThread.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstring>
#include <unordered_map>

#ifdef __linux__
#include <pthread.h>
#include <sys/prctl.h>
#endif

namespace {
// Uses the steady clock because the result is turned back into a steady_clock time point for the
// wait in Execute.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t IntervalUs(uint32_t ms) {
    // Computed in 64 bits and capped: 4294967 ms still fits as microseconds, 4294968 ms would wrap
    // to a tiny interval.
    return uint32_t(std::min<uint64_t>(uint64_t(ms) * 1000u, UINT32_MAX));
}

// Bit positions of a field from its least significant bit on, as the
// databases number them: little endian counts up from the start bit, big
// endian starts at the most significant bit and runs down each byte.
template <typename F> void ForEachFieldBit(const TCounterField& field, F f) {
    if (!field.BigEndian) {
        for (int i = 0; i < field.Length; ++i)
            f(i, field.StartBit + i);
        return;
    }
    // Start bit 7 with length 12 visits positions 7 down to 0 for value bits 11 to 4, then jumps
    // from 0 to 15 and takes 15 to 12 for bits 3 to 0.
    int pos = field.StartBit;
    for (int i = field.Length - 1; i >= 0; --i) {
        f(i, pos);
        pos = (pos % 8 == 0) ? pos + 15 : pos - 1;
    }
}

bool FieldFits(const TCounterField& field, int length) {
    bool inside = field.Length > 0 && field.Length <= 64;
    ForEachFieldBit(field, [&](int, int pos) { inside = inside && pos >= 0 && pos < 8 * length; });
    return inside;
}
} // namespace

uint64_t FieldValue(const uint8_t* data, int length, const TCounterField& field) {
    uint64_t value = 0;
    if (!FieldFits(field, length))
        return 0;
    ForEachFieldBit(field, [&](int i, int pos) {
        if (data[pos / 8] >> (pos % 8) & 1)
            value |= uint64_t(1) << i;
    });
    return value;
}

void SetFieldValue(uint8_t* data, int length, const TCounterField& field, uint64_t value) {
    if (!FieldFits(field, length))
        return;
    ForEachFieldBit(field, [&](int i, int pos) {
        const uint8_t mask = uint8_t(1u << (pos % 8));
        if (value >> i & 1)
            data[pos / 8] |= mask;
        else
            data[pos / 8] &= uint8_t(~mask);
    });
}

void IncrementCounterField(uint8_t* data, int length, const TCounterField& field) {
    // Bits above the field's length fall away: the wrap.
    SetFieldValue(data, length, field, FieldValue(data, length, field) + 1);
}

TTimerThread::TTimerThread(TTransmitPort& port) : FPort(port) {
    FSentLog.reserve(1024);
    // Started in the constructor body, once the other members are ready for Execute to use.
    FThread = std::thread([this] { Execute(); });
}

TTimerThread::~TTimerThread() {
    Stop();
}

void TTimerThread::Stop() {
    {
        // Setting the flag under the lock keeps the thread from missing it between its loop test
        // and its wait, which would lose the wake-up.
        std::lock_guard lock(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
    // The destructor calls Stop again after an explicit Stop; the second call finds nothing to
    // join.
    if (FThread.joinable())
        FThread.join();
}

void TTimerThread::SetRows(std::vector<TAutoSendRow> rows) {
    {
        std::lock_guard lock(FLock);
        // A set not yet picked up is replaced, so only the newest one takes effect.
        FNewRows = std::move(rows);
        FRowsChanged = true;
    }
    FWake.notify_all();
}

// The returned number can exceed the indices appended, because sends beyond the log's limit are
// counted but not listed.
uint64_t TTimerThread::TakeSent(std::vector<uint32_t>& indices) {
    std::lock_guard lock(FLock);
    indices.insert(indices.end(), FSentLog.begin(), FSentLog.end());
    FSentLog.clear();
    const uint64_t n = FSentSinceTake;
    FSentSinceTake = 0;
    return n;
}

void TTimerThread::ApplyRows(std::vector<TAutoSendRow>& rows, std::vector<TCyclic>& cyclic,
                             std::vector<TAutoSendRow>& newRows) {
    const uint32_t generation = FPort.Generation();
    std::unordered_map<uint32_t, std::size_t> old;
    for (std::size_t i = 0; i < rows.size(); ++i)
        old.emplace(rows[i].Key, i);
    std::vector<TCyclic> next(newRows.size());
    std::vector<bool> kept(rows.size(), false);
    for (std::size_t i = 0; i < newRows.size(); ++i) {
        TAutoSendRow& r = newRows[i];
        const TCanFrame given = r.Msg;
        TCyclic c;
        if (const auto found = old.find(r.Key); found != old.end()) {
            kept[found->second] = true;
            c = cyclic[found->second];
            // A counter goes on counting unless the user gave it a new value.
            const TAutoSendRow& before = rows[found->second];
            for (const TCounterField& f : r.Counters)
                if (FieldValue(r.Msg.Data, r.Msg.Length, f) == FieldValue(c.Given.Data, c.Given.Length, f))
                    SetFieldValue(r.Msg.Data, r.Msg.Length, f,
                                  FieldValue(before.Msg.Data, before.Msg.Length, f));
        }
        // A repetition lives on its channel's adapter: a row that moved to
        // another channel ends it there first.
        if (c.HandedOver && c.Msg.Channel != r.Msg.Channel) {
            FPort.TransmitCyclic(r.Key, c.Msg, 0);
            c = TCyclic{};
        }
        // Counters change every frame: those rows stay with this thread.
        if (r.Active && r.IntervalMs > 0 && r.Counters.empty()) {
            if (!c.Tried || c.Generation != generation || c.IntervalMs != r.IntervalMs ||
                !frames::SameFrame(c.Msg, r.Msg)) {
                c.HandedOver = FPort.TransmitCyclic(r.Key, r.Msg, IntervalUs(r.IntervalMs)) == 0;
                c.Tried = true;
                c.Msg = r.Msg;
                c.IntervalMs = r.IntervalMs;
                c.Generation = generation;
            }
        } else {
            if (c.HandedOver)
                FPort.TransmitCyclic(r.Key, c.Msg, 0);
            c = TCyclic{};
        }
        c.Given = given;
        next[i] = c;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!kept[i] && cyclic[i].HandedOver)
            FPort.TransmitCyclic(rows[i].Key, cyclic[i].Msg, 0);
    rows.swap(newRows);
    cyclic.swap(next);
    int handedOver = 0;
    for (const TCyclic& c : cyclic)
        handedOver += c.HandedOver;
    FCyclicRows.store(handedOver, std::memory_order_relaxed);
}

void TTimerThread::EndCyclic(const std::vector<TAutoSendRow>& rows, std::vector<TCyclic>& cyclic) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (cyclic[i].HandedOver)
            FPort.TransmitCyclic(rows[i].Key, cyclic[i].Msg, 0);
    cyclic.assign(cyclic.size(), TCyclic{});
    FCyclicRows.store(0, std::memory_order_relaxed);
}

void TTimerThread::Execute() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "TimerThread"); // a failure only costs the name
    prctl(PR_SET_TIMERSLACK, 1000UL);                  // wake within a microsecond, not 50
    // A real-time class where the system grants it (a failure leaves the
    // normal class: then only the absolute deadlines keep the schedule).
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
    std::vector<TAutoSendRow> rows;
    std::vector<TCyclic> cyclic;
    std::vector<TAutoSendRow> incoming;
    std::vector<TScheduleRow> scheduleRows;
    std::vector<std::size_t> due;
    std::vector<TCanFrame> batch, repeated;
    std::vector<std::size_t> batchAt; // into due
    std::vector<bool> taken;          // per entry of due
    std::vector<uint8_t> channels;    // of the due rows, in order of their first
    std::bitset<256> seen;
    std::vector<uint32_t> sent;
    uint32_t generation = FPort.Generation();

    std::unique_lock lock(FLock);
    while (!FTerminated) {
        const uint32_t nowGeneration = FPort.Generation();
        if (FRowsChanged || nowGeneration != generation) {
            generation = nowGeneration;
            if (FRowsChanged)
                incoming.swap(FNewRows);
            else
                incoming = rows;
            FRowsChanged = false;
            lock.unlock();
            scheduleRows.clear();
            for (const TAutoSendRow& r : incoming)
                scheduleRows.push_back({r.Key, int64_t(r.IntervalMs ? r.IntervalMs : 1) * 1000000, r.Active});
            FSchedule.Update(scheduleRows, NowNs());
            ApplyRows(rows, cyclic, incoming);
            lock.lock();
            continue;
        }
        const int64_t next = FSchedule.NextDue();
        if (next == TAutoSendSchedule::Never) {
            // Nothing to send: look at the adapter's generation now and then.
            FWake.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        const int64_t now = NowNs();
        if (now < next) {
            FWake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
            continue;
        }
        lock.unlock();
        due.clear();
        FSchedule.TakeDue(now, due);
        repeated.clear();
        sent.clear();
        // One call per channel, each channel's rows in list order: an
        // adapter that refuses (its queue full, its bus gone) holds back
        // only the frames of its own channel.
        for (std::size_t i : due)
            if (cyclic[i].HandedOver)
                repeated.push_back(rows[i].Msg);
        taken.assign(due.size(), false);
        channels.clear();
        seen.reset();
        for (std::size_t i : due)
            if (!cyclic[i].HandedOver && !seen.test(rows[i].Msg.Channel)) {
                seen.set(rows[i].Msg.Channel);
                channels.push_back(rows[i].Msg.Channel);
            }
        for (const uint8_t channel : channels) {
            batch.clear();
            batchAt.clear();
            for (std::size_t j = 0; j < due.size(); ++j)
                if (rows[due[j]].Msg.Channel == channel && !cyclic[due[j]].HandedOver) {
                    batch.push_back(rows[due[j]].Msg);
                    batchAt.push_back(j);
                }
            const int32_t n = FPort.Transmit(batch.data(), int32_t(batch.size()));
            for (int32_t k = 0; k < n && k < int32_t(batchAt.size()); ++k)
                taken[batchAt[std::size_t(k)]] = true;
        }
        // Only what the adapter took counts as sent, and only its counters
        // move on: a refused frame goes out with the same count next time.
        for (std::size_t j = 0; j < due.size(); ++j) {
            TAutoSendRow& r = rows[due[j]];
            if (!cyclic[due[j]].HandedOver && !taken[j])
                continue;
            sent.push_back(r.Index);
            for (const TCounterField& f : r.Counters)
                IncrementCounterField(r.Msg.Data, r.Msg.Length, f);
        }
        if (!repeated.empty())
            FPort.Repeated(repeated.data(), int32_t(repeated.size()));
        FLate.store(FSchedule.LateSends(), std::memory_order_relaxed);
        lock.lock();
        FSentSinceTake += sent.size();
        for (uint32_t index : sent)
            if (FSentLog.size() < MaxLoggedSends)
                FSentLog.push_back(index);
    }
    lock.unlock();
    EndCyclic(rows, cyclic);
}
