#include "cli/core/LogInput.h"

#include "app/core/TrafficLog.h"

#include <algorithm>
#include <cstring>

bool ReadLogLine(QByteArrayView line, TLogFrame& frame) {
    TCanMsg msg;
    int64_t timeUs = 0;
    if (!ParseCandumpLine(line, timeUs, msg))
        return false;
    frame.TimeUs = timeUs;
    frame.Id = msg.Id;
    frame.Extended = msg.Flags & CanMsgExtended;
    frame.Remote = msg.Flags & CanMsgRemote;
    frame.Dlc = uint8_t(msg.Flags & CanMsgDlcMask);
    std::memcpy(frame.Data, msg.Data, 8);
    return true;
}
