#pragma once
// The frames read ahead of a replay's sending: one thread reads the log and
// pushes, the sending thread takes, and neither waits for the other while
// there is room and there are frames. Bounded, so memory stays the same for
// a log of any size; handed over in chunks, so the lock is taken once per
// chunk, not per frame.

#include "replay/core/ReplayItem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

// Where the sending takes its frames from.
class TReplayFeed {
public:
    virtual ~TReplayFeed() = default;
    // The next frame, or null when there is none yet or none will come (Ended()).
    virtual const TReplayItem* Front() = 0;
    virtual void PopFront() = 0;
    // Every frame taken and no more to come.
    virtual bool Ended() = 0;
};

class TReplayBuffer final : public TReplayFeed {
public:
    static constexpr std::size_t ChunkItems = 256;

    explicit TReplayBuffer(std::size_t maxChunks = 32);

    // Reading thread. Waits while the buffer is full; false once closed.
    bool Push(const TReplayItem& item);
    // No more frames will come (what was pushed is handed over first).
    void Finish();

    // Sending thread.
    const TReplayItem* Front() override;
    void PopFront() override;
    bool Ended() override;
    // Waits until frames are there, the buffer ended or Wake() was called,
    // at most until the deadline.
    void WaitForFrames(std::chrono::steady_clock::time_point deadline);
    // Ends a WaitForFrames at once.
    void Wake();

    // Either side: the other has gone; pushes return false from now on.
    void Close();

private:
    void HandOver(); // the producer's chunk into the queue; under FLock

    const std::size_t FMaxChunks;
    std::mutex FLock;
    std::condition_variable FRoom, FFrames;
    std::deque<std::vector<TReplayItem>> FFull;   // under FLock
    std::vector<std::vector<TReplayItem>> FSpare; // emptied chunks for reuse, under FLock
    bool FFinished = false;                       // under FLock
    bool FClosed = false;                         // under FLock
    bool FWoken = false;                          // under FLock
    std::atomic<std::size_t> FQueued{0};          // FFull.size(), read without the lock

    std::vector<TReplayItem> FIn;  // producer only
    std::vector<TReplayItem> FOut; // consumer only
    std::size_t FOutPos = 0;       // consumer only
};
