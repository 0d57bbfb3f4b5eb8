#include "app/core/ChannelConnections.h"

#include "app/core/StatusTexts.h"
#include "brellapi/brellapi.h"
#include "can/BrellCanTypes.h"

#include <QCoreApplication>
#include <QLocale>

QString TChannelConnections::Said(int channel, const QString& line) const {
    // With one channel the lines are the library's own, as they always were.
    if (FNames.size() <= 1 || channel < 0 || channel >= FNames.size())
        return line;
    return QCoreApplication::translate("ChannelConnections", "Kanal %1: %2").arg(FNames[channel], line);
}

void TChannelConnections::TakeNotices(int channel, TLogLineKind kind, std::vector<TConnectionLine>& lines) {
    for (const QString& line : FPorts.TakeNotices())
        lines.push_back({Said(channel, line), kind});
}

void TChannelConnections::Follow(const TChannelTable& channels) {
    FNames = channels.Names();
    for (int i = 0; i < MaxChannels; ++i) {
        TChannelLink& link = FLinks[std::size_t(i)];
        if (i >= channels.Count()) {
            link = TChannelLink();
        } else if (!channels.At(i).Active) {
            if (link.State != TLinkState::Open)
                link.State = TLinkState::Off;
        } else if (link.State == TLinkState::Off) {
            link.State = TLinkState::Closed;
        }
    }
}

bool TChannelConnections::Connect(const TChannelTable& channels, std::vector<TConnectionLine>& lines) {
    Follow(channels);
    std::vector<int> on;
    for (int i = 0; i < channels.Count(); ++i)
        if (channels.At(i).Active)
            on.push_back(i);
    if (on.empty()) {
        lines.push_back(
            {QCoreApplication::translate("ChannelConnections", "Kein Kanal ist eingeschaltet (Kanäle...)."),
             TLogLineKind::Error});
        return false;
    }
    if (FPorts.LoadLibrary() != 0) {
        TakeNotices(-1, TLogLineKind::Error, lines);
        return false;
    }
    for (const int i : on) {
        const TChannel& c = channels.At(i);
        TChannelLink& link = FLinks[std::size_t(i)];
        const uint32_t kbits = uint32_t(CanSpeedKBits(TCanSpeed(c.BaudIndex)));
        if (FPorts.OpenAdapter(uint32_t(i), c.DongleSerial, kbits, c.DataKbits) != 0) {
            // Why it did not open; the others go on.
            const std::size_t before = lines.size();
            TakeNotices(i, TLogLineKind::Error, lines);
            if (lines.size() == before && channels.Count() > 1)
                lines.push_back(
                    {Said(i, c.DongleSerial.isEmpty()
                                 ? QCoreApplication::translate("ChannelConnections",
                                                               "Kein freier Adapter ließ sich öffnen.")
                                 : QCoreApplication::translate("ChannelConnections",
                                                               "Der Adapter %1 ließ sich nicht öffnen.")
                                       .arg(c.DongleSerial)),
                     TLogLineKind::Error});
            link.State = TLinkState::Failed;
            continue;
        }
        // What the adapter's own settings differ in.
        TakeNotices(i, TLogLineKind::Warning, lines);
        FPorts.SelectMode(uint32_t(i), c.ListenOnly ? 4 : 1, 0x0FFF);
        TakeNotices(i, TLogLineKind::Warning, lines);
        link.State = TLinkState::Open;
    }
    return AnyOpen();
}

void TChannelConnections::Disconnect() {
    for (int i = 0; i < MaxChannels; ++i) {
        TChannelLink& link = FLinks[std::size_t(i)];
        if (link.State != TLinkState::Open)
            continue;
        FPorts.CloseAdapter(uint32_t(i));
        link.State = TLinkState::Closed;
    }
}

TChannelReaction TChannelConnections::TakeStatus(uint32_t index, uint8_t driverState, uint8_t canState,
                                                 std::vector<TConnectionLine>& lines) {
    TChannelReaction reaction;
    if (index >= uint32_t(FNames.size()))
        return reaction;
    const int channel = int(index);
    TChannelLink& link = FLinks[index];
    const TStatusReaction r = link.Status.TakeStatus(driverState, canState);
    reaction.Channel = channel;
    reaction.Running = r.Running;
    if (!r.AdapterLost) {
        TakeNotices(channel, TLogLineKind::Warning, lines);
        return reaction;
    }
    // The library's word on a lost adapter is the line that says why.
    TakeNotices(channel, TLogLineKind::Error, lines);
    if (link.State == TLinkState::Open) {
        FPorts.CloseAdapter(index);
        link.State = TLinkState::Lost;
        reaction.ChannelLost = true;
    }
    // A loss reported while nothing else is connected ends the connection,
    // as it always has.
    reaction.AllLost = !AnyOpen();
    if (reaction.ChannelLost && !reaction.AllLost)
        lines.push_back(
            {Said(channel, QCoreApplication::translate(
                               "ChannelConnections",
                               "getrennt, sein Adapter ist nicht mehr erreichbar; die anderen Kanäle bleiben "
                               "verbunden.")),
             TLogLineKind::Error});
    return reaction;
}

void TChannelConnections::SelectModeAll(uint8_t mode, uint16_t command) {
    bool any = false;
    for (int i = 0; i < MaxChannels; ++i)
        if (FLinks[std::size_t(i)].State == TLinkState::Open) {
            FPorts.SelectMode(uint32_t(i), mode, command);
            any = true;
        }
    // As ever: without a connected adapter the call goes to index 0 (and
    // does nothing without a library).
    if (!any)
        FPorts.SelectMode(0, mode, command);
}

bool TChannelConnections::AnyOpen() const {
    return OpenCount() > 0;
}

int TChannelConnections::OpenCount() const {
    int n = 0;
    for (const TChannelLink& link : FLinks)
        n += link.State == TLinkState::Open;
    return n;
}

QString LinkStateWord(const TChannelLink& link) {
    switch (link.State) {
    case TLinkState::Off:
        return QCoreApplication::translate("ChannelConnections", "aus");
    case TLinkState::Closed:
        return QCoreApplication::translate("ChannelConnections", "getrennt");
    case TLinkState::Failed:
        return QCoreApplication::translate("ChannelConnections", "nicht geöffnet");
    case TLinkState::Lost:
        return QCoreApplication::translate("ChannelConnections", "verloren");
    case TLinkState::Open:
        break;
    }
    switch (link.Status.CanState) {
    case BrellCanOk:
        return QCoreApplication::translate("ChannelConnections", "online");
    case BrellCanErrorWarning:
        return QCoreApplication::translate("ChannelConnections", "Warnung");
    case BrellCanErrorPassive:
        return QCoreApplication::translate("ChannelConnections", "passiv");
    case BrellCanBusOff:
        return QCoreApplication::translate("ChannelConnections", "Bus Off");
    default:
        return QCoreApplication::translate("ChannelConnections", "Fehler");
    }
}

TChannelField ChannelFieldOf(int index, const TChannel& channel, const TChannelLink& link,
                             const TBusLoadReading& load, uint64_t lost) {
    TChannelField f;
    const bool open = link.State == TLinkState::Open;
    const uint8_t can = link.Status.CanState;
    f.Text = channel.Name;
    // Online says the light; the other states say a word.
    if (!open || can != BrellCanOk)
        f.Text += QLatin1Char(' ') + LinkStateWord(link);
    // Whole percent: four fields fit beside the panels at the default width.
    f.Widest = f.Text;
    if (open && can != BrellCanBusOff) {
        f.Text +=
            load.Overload ? QStringLiteral(" > 100 %") : QStringLiteral(" %1 %").arg(qRound(load.Percent));
        f.Widest += QStringLiteral(" 100 %");
    }
    if (lost > 0) {
        f.Text += QCoreApplication::translate("ChannelConnections", " · %1 verl.").arg(lost);
        f.Widest += QCoreApplication::translate("ChannelConnections", " · %1 verl.").arg(lost);
    }
    if (!open)
        f.Led = link.State == TLinkState::Failed || link.State == TLinkState::Lost ? TChannelLed::Red
                                                                                   : TChannelLed::Grey;
    else if (can == BrellCanOk)
        f.Led = lost > 0 ? TChannelLed::Yellow : TChannelLed::Green;
    else
        f.Led = can == BrellCanBusOff ? TChannelLed::Red : TChannelLed::Yellow;

    QStringList tip;
    tip << QCoreApplication::translate("ChannelConnections", "Kanal %1 „%2“: %3")
               .arg(index + 1)
               .arg(channel.Name, LinkStateWord(link));
    QString adapter =
        channel.DongleSerial.isEmpty()
            ? QCoreApplication::translate("ChannelConnections", "Adapter: erster freier")
            : QCoreApplication::translate("ChannelConnections", "Adapter %1").arg(channel.DongleSerial);
    adapter += QStringLiteral(", ") + ChannelRatesText(channel);
    if (channel.ListenOnly)
        adapter += QCoreApplication::translate("ChannelConnections", ", Lauschmodus");
    tip << adapter;
    if (link.Status.DriverState != 0 || open)
        tip << DriverStateText(link.Status.DriverState).trimmed() + QStringLiteral(", ") + CanStateText(can);
    if (open)
        // A CAN FD bus is not one bit rate: the load is of its time.
        tip << (channel.DataKbits > 0 && !load.Overload
                    ? QCoreApplication::translate(
                          "ChannelConnections",
                          "Buslast der letzten Sekunde: %1 % der Zeit des Busses, %2 Nachrichten/s")
                          .arg(QLocale().toString(load.Percent, 'f', 1))
                          .arg(qRound64(load.FramesPerSec))
                    : BusLoadToolTip(load, BitRateOf(channel.BaudIndex)));
    tip << QCoreApplication::translate("ChannelConnections", "Verloren: %1").arg(lost);
    f.ToolTip = tip.join(QLatin1Char('\n'));
    return f;
}
