#pragma once
// Which configured channel each of a log's channels plays on: the one of
// the same name, else the one of its number, else the first. The playback
// shows the choice before it plays, and a replay onto the bus can start
// from it.

#include "logfiles/core/LogChannels.h"

#include <QByteArrayList>
#include <QString>
#include <vector>

struct TChannelAssignment {
    enum THow { ByName, ByNumber, First };
    TLogChannel Log;
    int Channel = 0; // index in the configured table
    THow How = First;
};

// configured: for each configured channel the interface name a candump
// line carries for it (what the log writers are given), compared with the
// log's names without regard to case. A log channel without a name (ASC,
// BLF, the receive log) goes by its number alone.
std::vector<TChannelAssignment> AssignLogChannels(const std::vector<TLogChannel>& log,
                                                  const QByteArrayList& configured);

// "can0 → PT, 2 → CAN2, Body → CAN1 (kein Kanal dieses Namens oder dieser
// Nummer)"; channel names from names (the configured table's).
QString AssignmentText(const std::vector<TChannelAssignment>& assignment, const QStringList& names);
