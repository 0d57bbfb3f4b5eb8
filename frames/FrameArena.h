#pragma once
// Frames kept in the order they came, each with its own length: a 16-byte
// head and its bytes rounded up to 8, in chunks, so a classic 8-byte frame
// takes 24 bytes and a 64-byte one 80, and a long log costs no copying as it
// grows. Read in order through a cursor.

#include "frames/CanFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace frames {

class TFrameArena {
public:
    struct TCursor {
        std::size_t Chunk = 0;
        std::size_t Offset = 0;
        std::size_t Index = 0; // frames before the cursor
    };

    void Append(const TCanFrame& f) {
        const std::size_t size = RecordSize(f.Length);
        if (FChunks.empty() || FUsed.back() + size > ChunkBytes) {
            FChunks.emplace_back(new uint8_t[ChunkBytes]);
            FUsed.push_back(0);
        }
        uint8_t* p = FChunks.back().get() + FUsed.back();
        THead head{f.TimeUs, f.Id, f.Flags, f.Dlc, f.Length, f.Channel};
        std::memcpy(p, &head, sizeof head);
        std::memcpy(p + sizeof head, f.Data, f.Length);
        FUsed.back() += size;
        FLastTimeUs = f.TimeUs;
        ++FCount;
    }

    std::size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    // The time of the last frame appended (0 when empty).
    int64_t LastTimeUs() const { return FLastTimeUs; }
    std::size_t BytesHeld() const {
        return FChunks.size() * ChunkBytes + FChunks.capacity() * sizeof(FChunks[0]) +
               FUsed.capacity() * sizeof(FUsed[0]);
    }

    TCursor Begin() const { return {}; }
    bool AtEnd(const TCursor& c) const { return c.Index >= FCount; }
    // The time of the frame at the cursor, which is not at the end.
    int64_t TimeAt(const TCursor& c) const {
        int64_t t;
        std::memcpy(&t, At(c), sizeof t);
        return t;
    }
    // The frame at the cursor into out, and the cursor on; false at the end.
    bool Read(TCursor& c, TCanFrame& out) const {
        if (AtEnd(c))
            return false;
        const uint8_t* p = At(c);
        THead head;
        std::memcpy(&head, p, sizeof head);
        out.TimeUs = head.TimeUs;
        out.Id = head.Id;
        out.Flags = head.Flags;
        out.Dlc = head.Dlc;
        out.Length = head.Length;
        out.Channel = head.Channel;
        std::memcpy(out.Data, p + sizeof head, head.Length);
        std::memset(out.Data + head.Length, 0, sizeof out.Data - head.Length);
        c.Offset += RecordSize(head.Length);
        ++c.Index;
        return true;
    }

    template <typename F> void ForEach(F&& f) const {
        TCanFrame frame;
        for (TCursor c = Begin(); Read(c, frame);)
            f(frame);
    }

private:
    struct THead {
        int64_t TimeUs;
        uint32_t Id;
        uint8_t Flags, Dlc, Length, Channel;
    };
    static_assert(sizeof(THead) == 16);
    static constexpr std::size_t ChunkBytes = std::size_t(1) << 20;

    static std::size_t RecordSize(uint8_t length) {
        return sizeof(THead) + ((std::size_t(length) + 7) & ~std::size_t(7));
    }
    // Where the cursor's frame begins: a chunk ends where the next record would not fit.
    const uint8_t* At(TCursor& c) const {
        if (c.Offset >= FUsed[c.Chunk]) {
            ++c.Chunk;
            c.Offset = 0;
        }
        return FChunks[c.Chunk].get() + c.Offset;
    }
    const uint8_t* At(const TCursor& c) const {
        TCursor copy = c;
        return At(copy);
    }

    std::vector<std::unique_ptr<uint8_t[]>> FChunks;
    std::vector<std::size_t> FUsed; // bytes used in each chunk
    std::size_t FCount = 0;
    int64_t FLastTimeUs = 0;
};

} // namespace frames
