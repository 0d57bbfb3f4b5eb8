#include "app/core/LastFrames.h"

TLastFrames::TLastFrames() : FStandard(new TCanFrame[StandardIds]), FSeen(new bool[StandardIds]()) {}

bool TLastFrames::Find(uint32_t id, TNachricht& out) const {
    const TCanFrame* msg = nullptr;
    if (id < StandardIds) {
        if (FSeen[id])
            msg = &FStandard[id];
    } else if (const auto it = FExtended.find(id); it != FExtended.end()) {
        msg = &it->second;
    }
    if (!msg)
        return false;
    out = *msg;
    return true;
}
