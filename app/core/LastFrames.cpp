#include "app/core/LastFrames.h"

TLastFrames::TLastFrames() : FStandard(new TCanMsg[StandardIds]), FSeen(new bool[StandardIds]()) {}

bool TLastFrames::Find(uint32_t id, TNachricht& out) const {
    const TCanMsg* msg = nullptr;
    if (id < StandardIds) {
        if (FSeen[id])
            msg = &FStandard[id];
    } else if (const auto it = FExtended.find(id); it != FExtended.end()) {
        msg = &it->second;
    }
    if (!msg)
        return false;
    BuildNachricht(*msg, out);
    return true;
}
