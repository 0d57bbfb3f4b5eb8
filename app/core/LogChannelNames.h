#pragma once
// The configured channels as logs name them: the interface name a candump
// line carries for each (a channel of its default name "can0", "can1", ...
// as the logs always had, another its own name), and where a log's
// channels play.

#include "app/core/Channels.h"
#include "logfiles/core/ChannelAssignment.h"
#include "logfiles/core/LogFile.h"

#include <QByteArrayList>
#include <array>

QByteArrayList InterfaceNames(const TChannelTable& table);
// Gives a writer these interface names (InterfaceNames() of the table).
void NameChannels(TLogWriter& writer, const QByteArrayList& names);

// The playback's map from the log's channels onto the table's.
std::array<uint8_t, 256> PlaybackMap(const std::vector<TChannelAssignment>& assignment);
// Whether the assignment is worth saying: more than one channel on either side.
bool AssignmentWorthSaying(const std::vector<TChannelAssignment>& assignment, const TChannelTable& table);
