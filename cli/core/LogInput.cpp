#include "cli/core/LogInput.h"

#include "candump/CandumpLine.h"

#include <algorithm>
#include <cstring>

bool ReadLogLine(QByteArrayView line, TLogFrame& frame) {
    TCanMsg msg;
    int64_t timeUs = 0;
    if (candump::ParseLine(std::string_view(line.data(), std::size_t(line.size())), timeUs, msg) !=
        candump::TLine::Frame)
        return false;
    frame.TimeUs = timeUs;
    frame.Id = msg.Id;
    frame.Extended = msg.Flags & CanMsgExtended;
    frame.Remote = msg.Flags & CanMsgRemote;
    frame.Dlc = uint8_t(msg.Flags & CanMsgDlcMask);
    std::memcpy(frame.Data, msg.Data, 8);
    return true;
}
