#include "Nachricht.h"

#include <algorithm>
#include <cstring>

void BuildNachricht(const TCanMsg& msg, TNachricht& out) {
    std::memset(&out, 0, sizeof(out));
    if (msg.Flags & CanMsgRemote)
        out.Flags |= MsgFlagRemote;
    if (msg.Flags & CanMsgExtended)
        out.Flags |= MsgFlagExtended;
    out.Id = msg.Id;
    out.Dlc = static_cast<uint8_t>(msg.Flags & CanMsgDlcMask);
    out.TimeMs = msg.TimeUSec / 1000u + msg.TimeSec * 1000u;
    std::memcpy(out.Data, msg.Data, std::min<size_t>(out.Dlc, 8));
}
