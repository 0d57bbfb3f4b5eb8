#include "app/StatusFeed.h"

#include "app/StatusPanels.h"
#include "app/core/StatusTexts.h"
#include "displays/FrameGridTimer.h"

TStatusFeed::TStatusFeed(TStatusPanels& panels, const TChannelTable& channels,
                         const TChannelConnections& links, TSources sources, QObject* parent)
    : QObject(parent), FPanels(panels), FChannels(channels), FLinks(links), FSources(std::move(sources)) {
    // On the display controls' frame grid, so the status bar repaints in
    // their paint pass.
    FRefresh = new TFrameGridTimer(this);
    FRefresh->setInterval(100);
    connect(FRefresh, &TFrameGridTimer::timeout, this, &TStatusFeed::RefreshCounters);
}

void TStatusFeed::CountersChanged() {
    if (!FRefresh->isActive())
        FRefresh->start();
}

void TStatusFeed::UpdatePanels() {
    FShownRx = FSources.RxCount();
    FShownTx = FSources.TxCount();
    const TConnectionStatus& first = FLinks.Link(0).Status;
    FPanels.SetPanelText(TStatusPanels::PanelRx, RxCountText(FShownRx));
    FPanels.SetPanelText(TStatusPanels::PanelTx, TxCountText(FShownTx));
    FPanels.SetPanelText(TStatusPanels::PanelCan, CanStateText(first.CanState));
    FPanels.SetPanelText(TStatusPanels::PanelDriver, DriverStateText(first.DriverState));
    ShowLoss();
    ShowChannels();
}

void TStatusFeed::RefreshCounters() {
    bool moved = false;
    if (const int32_t rx = FSources.RxCount(); rx != FShownRx) {
        FShownRx = rx;
        FPanels.SetPanelText(TStatusPanels::PanelRx, RxCountText(rx));
        moved = true;
    }
    if (const int32_t tx = FSources.TxCount(); tx != FShownTx) {
        FShownTx = tx;
        FPanels.SetPanelText(TStatusPanels::PanelTx, TxCountText(tx));
        moved = true;
    }
    const uint64_t lost = FLossWatch.Count();
    TakeLoss();
    moved |= FLossWatch.Count() != lost;
    ShowLoss();
    ShowChannels();
    if (!moved && !FSources.Connected())
        FRefresh->stop();
}

void TStatusFeed::TakeLoss() {
    QStringList lines;
    FLossWatch.Take(FSources.Loss(), lines);
    for (const QString& line : lines)
        FSources.ProtocolLine(line);
}

void TStatusFeed::ShowLoss() {
    // Shown while connected, and afterwards as long as it has something to
    // say; with several channels, whose fields tell their own, only then.
    const uint64_t lost = FLossWatch.Count();
    const bool shown = lost > 0 || (FSources.Connected() && FChannels.Count() == 1);
    FPanels.SetLossText(shown ? RxLostText(lost) : QString(), lost > 0);
}

void TStatusFeed::ResetLoss() {
    TakeLoss();
    FLossWatch.Reset();
    for (int c = 0; c < MaxChannels; ++c)
        FLossBase[std::size_t(c)] = FSources.ChannelLoss(c);
}

void TStatusFeed::ShowBusLoad(const std::array<TBusLoadReading, MaxChannels>& readings) {
    const TChannel& first = FChannels.First();
    FPanels.SetBusLoadText(BusLoadText(readings[0]), BusLoadToolTip(readings[0], BitRateOf(first.BaudIndex)));
    FLoads = readings;
    ShowChannels();
}

void TStatusFeed::ShowChannels() {
    std::vector<TChannelField> fields;
    if (FChannels.Count() > 1)
        for (int c = 0; c < FChannels.Count(); ++c) {
            const uint64_t lost = FSources.ChannelLoss(c) - FLossBase[std::size_t(c)];
            fields.push_back(
                ChannelFieldOf(c, FChannels.At(c), FLinks.Link(c), FLoads[std::size_t(c)], lost));
        }
    FPanels.SetChannelFields(fields);
}
