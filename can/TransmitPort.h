#pragma once
// The way to the adapter library's transmit for senders on any thread (the
// automatic-send thread): every call may come from another thread than the
// GUI's, and an unloaded library simply refuses.

#include "frames/CanFrame.h"

#include <cstdint>

class TTransmitPort {
public:
    virtual ~TTransmitPort() = default;
    // Hands the frames in order, each to the adapter of its channel, and
    // returns how many were taken: the first that many went out, the rest
    // (from the first refused on) did not. 0 while no library is loaded or
    // no adapter sends.
    virtual int32_t Transmit(const TCanFrame* frames, int32_t count) = 0;
    // Asks the adapter of the frame's channel to repeat it every intervalUs
    // by itself under the caller's slot number; a new call for a slot
    // replaces its frame (and restarts the timer only if the interval
    // changed); intervalUs 0 ends the slot. 0: the adapter repeats it;
    // negative: it cannot, the caller sends by itself.
    virtual int32_t TransmitCyclic(uint32_t slot, const TCanFrame& frame, uint32_t intervalUs) {
        (void)slot, (void)frame, (void)intervalUs;
        return -1;
    }
    // Changes whenever the adapter was opened anew: slots set up before
    // are gone and must be set up again.
    virtual uint32_t Generation() const { return 0; }
    // Frames the adapter repeated by itself, for the bus load.
    virtual void Repeated(const TCanFrame* frames, int32_t count) { (void)frames, (void)count; }
};
