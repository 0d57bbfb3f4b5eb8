#include "replay/core/ReplayBuffer.h"

TReplayBuffer::TReplayBuffer(std::size_t maxChunks) : FMaxChunks(maxChunks < 2 ? 2 : maxChunks) {
    FIn.reserve(ChunkItems);
    FOut.reserve(ChunkItems);
}

void TReplayBuffer::HandOver() {
    std::vector<TReplayItem> next;
    if (!FSpare.empty()) {
        next.swap(FSpare.back());
        FSpare.pop_back();
    } else {
        next.reserve(ChunkItems);
    }
    FFull.push_back(std::move(FIn));
    FIn = std::move(next);
    FIn.clear();
    FQueued.store(FFull.size(), std::memory_order_relaxed);
    FFrames.notify_one();
}

bool TReplayBuffer::Push(const TReplayItem& item) {
    FIn.push_back(item);
    // A full chunk goes over; so does a part of one while the sending has
    // nothing else (a slow disk must not hold back frames already read).
    if (FIn.size() < ChunkItems && FQueued.load(std::memory_order_relaxed) > 0)
        return true;
    std::unique_lock lock(FLock);
    FRoom.wait(lock, [&] { return FClosed || FFull.size() < FMaxChunks; });
    if (FClosed)
        return false;
    HandOver();
    return true;
}

void TReplayBuffer::Finish() {
    std::unique_lock lock(FLock);
    if (!FIn.empty()) {
        FRoom.wait(lock, [&] { return FClosed || FFull.size() < FMaxChunks; });
        if (!FClosed)
            HandOver();
    }
    FFinished = true;
    FFrames.notify_all();
}

const TReplayItem* TReplayBuffer::Front() {
    if (FOutPos < FOut.size())
        return &FOut[FOutPos];
    if (FQueued.load(std::memory_order_relaxed) == 0)
        return nullptr;
    std::lock_guard lock(FLock);
    if (FFull.empty())
        return nullptr;
    FOut.clear();
    FSpare.push_back(std::move(FOut));
    FOut = std::move(FFull.front());
    FFull.pop_front();
    FQueued.store(FFull.size(), std::memory_order_relaxed);
    FOutPos = 0;
    FRoom.notify_one();
    return FOut.empty() ? nullptr : &FOut[0];
}

void TReplayBuffer::PopFront() {
    if (FOutPos < FOut.size())
        ++FOutPos;
}

bool TReplayBuffer::Ended() {
    if (FOutPos < FOut.size())
        return false;
    std::lock_guard lock(FLock);
    return FFinished && FFull.empty();
}

void TReplayBuffer::WaitForFrames(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(FLock);
    FFrames.wait_until(lock, deadline, [&] { return FWoken || FFinished || !FFull.empty(); });
    FWoken = false;
}

void TReplayBuffer::Wake() {
    std::lock_guard lock(FLock);
    FWoken = true;
    FFrames.notify_all();
}

void TReplayBuffer::Close() {
    std::lock_guard lock(FLock);
    FClosed = true;
    FRoom.notify_all();
    FFrames.notify_all();
}
