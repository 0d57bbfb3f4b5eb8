#pragma once
// The channel connections' way to the adapter driver component.

#include "app/core/ChannelConnections.h"
#include "can/BrellCanDrv.h"

#include <QCoreApplication>

class TBrellAdapterPorts final : public TAdapterPorts {
public:
    explicit TBrellAdapterPorts(TBrellCAN& driver) : FDriver(driver) {}

    int LoadLibrary() override { return FDriver.LoadDriver(); }
    int OpenAdapter(uint32_t index, const QString& serial, uint32_t kbits, uint32_t dataKbits) override {
        if (index == 0) {
            // Channel 1's adapter and bit rate stay the component's own, as ever.
            FDriver.SetDeviceSnr(serial);
            for (int s = 0; s < CanSpeedCount; ++s)
                if (uint32_t(CanSpeedKBits(TCanSpeed(s))) == kbits)
                    FDriver.SetCanSpeed(TCanSpeed(s));
        }
        if (dataKbits > 0 && !FDriver.HasFdSpeed())
            FNotices << QCoreApplication::translate("Channels",
                                                    "Die Adapter-Bibliothek kennt keine Datenrate (kein "
                                                    "CanSetFdSpeed): klassisches CAN.");
        return FDriver.OpenAdapter(index, serial, kbits, dataKbits);
    }
    int32_t CloseAdapter(uint32_t index) override { return FDriver.CloseAdapter(index); }
    int32_t SelectMode(uint32_t index, uint8_t mode, uint16_t command) override {
        return FDriver.SelectMode(int32_t(index), mode, command);
    }
    QStringList TakeNotices() override {
        QStringList lines = FNotices + FDriver.TakeNotices();
        FNotices.clear();
        return lines;
    }

private:
    TBrellCAN& FDriver;
    QStringList FNotices; // our own, said before the library's
};
