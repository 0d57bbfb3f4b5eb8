#pragma once
// The last frame of every identifier seen, by identifier number (the flags
// and the channel take no part, as with the instruments). Standard identifiers sit in a
// fixed table, so keeping a frame costs no allocation; an extended
// identifier allocates once, when it is first seen.

#include "app/core/Nachricht.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class TLastFrames {
public:
    TLastFrames();
    void Take(const TCanFrame& frame) {
        if (frame.Id < StandardIds) {
            FStandard[frame.Id] = frame;
            FSeen[frame.Id] = true;
        } else {
            FExtended[frame.Id] = frame;
        }
    }
    void Take(const TCanFrame* frames, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            Take(frames[i]);
    }
    // False when no frame of the identifier has been seen.
    bool Find(uint32_t id, TNachricht& out) const;

private:
    static constexpr uint32_t StandardIds = 0x800;
    std::unique_ptr<TCanFrame[]> FStandard;
    std::unique_ptr<bool[]> FSeen;
    std::unordered_map<uint32_t, TCanFrame> FExtended;
};
