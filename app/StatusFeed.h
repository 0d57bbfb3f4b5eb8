#pragma once
// Keeps the main window's status bar current: the counters (about every
// 100 ms while they move or while connected, so a full bus does not rewrite
// the bar per batch), the lost frames with one protocol line per episode,
// channel 1's panels, the bus load and, with several channels, a field per
// channel.

#include "app/core/ChannelConnections.h"
#include "app/core/RxLossWatch.h"
#include "can/BrellCanTypes.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>

class TFrameGridTimer;
class TStatusPanels;

class TStatusFeed : public QObject {
    Q_OBJECT
public:
    struct TSources {
        std::function<int32_t()> RxCount, TxCount;
        std::function<bool()> Connected;
        // The driver's loss figures: of all channels, and of one.
        std::function<TRxLoss()> Loss;
        std::function<uint64_t(int channel)> ChannelLoss;
        std::function<void(const QString&)> ProtocolLine;
    };
    TStatusFeed(TStatusPanels& panels, const TChannelTable& channels, const TChannelConnections& links,
                TSources sources, QObject* parent = nullptr);

    // The counters moved: the next refresh shows them.
    void CountersChanged();
    // Counters, lost frames and channel fields now.
    void RefreshCounters();
    // Every text panel (counters, channel 1's CAN and driver state) and
    // the channel fields.
    void UpdatePanels();
    // Losses until now are told, then their count starts again.
    void ResetLoss();
    uint64_t LostCount() const { return FLossWatch.Count(); }
    // Takes the driver's loss figures; tells new episodes.
    void TakeLoss();
    void ShowLoss();
    // Each channel's bus load of the last period: channel 1's in the one
    // field, each in its channel's field.
    void ShowBusLoad(const std::array<TBusLoadReading, MaxChannels>& readings);
    void ShowChannels();

private:
    TStatusPanels& FPanels;
    const TChannelTable& FChannels;
    const TChannelConnections& FLinks;
    TSources FSources;
    TFrameGridTimer* FRefresh;
    int32_t FShownRx = 0, FShownTx = 0;
    TRxLossWatch FLossWatch;
    std::array<TBusLoadReading, MaxChannels> FLoads{};
    std::array<uint64_t, MaxChannels> FLossBase{};
};
