#include "app/AdapterMenu.h"

#include "app/UserDialogs.h"
#include "app/core/Channels.h"
#include "app/core/FTDI.h"
#include "app/core/SettingsFile.h"

#include <QToolButton>

TAdapterMenu::TAdapterMenu(TAdapterEnumeration& adapters, TChannelTable& channels, QAction* channelsAction,
                           QWidget* parent)
    : QMenu(parent), FAdapters(adapters), FChannels(channels), FChannelsAction(channelsAction) {
    connect(this, &QMenu::aboutToShow, this, &TAdapterMenu::Fill);
}

void TAdapterMenu::Fill() {
    clear();
    uint32_t count = 0;
    QVector<TAdapterInfo> list;
    if (!FAdapters.CreateDeviceInfoList(count)) {
        // The list stays empty.
    } else if (count == 0) {
        addAction(tr("Kein Dongle verfügbar"))->setEnabled(false);
    } else if (FAdapters.GetDeviceInfoList(list)) {
        for (qsizetype n = 0; n < list.size(); ++n) {
            const TAdapterInfo& info = list[n];
            QString caption = info.Description + tr(", Ser.Nr.: ") + info.SerialNumber;
            // With several channels the adapters of the others say whose they are.
            for (int c = 1; c < FChannels.Count(); ++c)
                if (FChannels.At(c).DongleSerial == info.SerialNumber.left(MaxDongleSerialLength))
                    caption += tr(" (Kanal %1)").arg(FChannels.At(c).Name);
            QAction* entry = addAction(caption);
            entry->setData(qulonglong(n));
            entry->setEnabled(!FConnected);
            entry->setCheckable(true);
            entry->setChecked(info.SerialNumber == FChannels.First().DongleSerial);
            connect(entry, &QAction::triggered, this, [this, n] { Choose(uint32_t(n)); });
        }
    }
    addSeparator();
    addAction(FChannelsAction);
}

bool TAdapterMenu::ReadyToConnect(QToolButton& button, TUserDialogs& dialogs,
                                  const std::function<void(const QString&)>& error) {
    uint32_t count = 0;
    if (!FAdapters.DeviceCount(count)) {
        error(tr("Fehler beim Ermitteln der Dongle Anzahl."));
        return false;
    }
    if (count == 0) {
        dialogs.ShowError(parentWidget(), tr("Es sind keine CAN-Dongle angeschlossen."));
        return false;
    }
    // Channel 1's adapter as ever; with several channels each keeps its own.
    TChannel& first = FChannels.First();
    if (count == 1 && FChannels.Count() == 1) {
        QString serial;
        if (FAdapters.SerialNumber(0, serial))
            first.DongleSerial = serial.left(MaxDongleSerialLength);
    } else if (count > 1 && first.Active && first.DongleSerial.isEmpty()) {
        // Let the user choose; connecting again uses the choice.
        popup(button.mapToGlobal(QPoint(0, button.height())));
        return false;
    }
    return true;
}

void TAdapterMenu::Choose(uint32_t deviceNumber) {
    QString serial;
    if (FAdapters.SerialNumber(deviceNumber, serial))
        FChannels.First().DongleSerial = serial.left(MaxDongleSerialLength);
}
