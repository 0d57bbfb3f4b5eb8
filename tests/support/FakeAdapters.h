#pragma once
// A fixed list of adapters in place of the library's enumeration; Fail makes
// every call fail.

#include "app/core/FTDI.h"

class TFakeAdapters : public TAdapterEnumeration {
public:
    QVector<TAdapterInfo> Devices;
    bool Fail = false;
    bool DeviceCount(uint32_t& count) override {
        count = uint32_t(Devices.size());
        return !Fail;
    }
    bool SerialNumber(uint32_t index, QString& serial) override {
        if (Fail || index >= uint32_t(Devices.size()))
            return false;
        serial = Devices[index].SerialNumber;
        return true;
    }
    bool CreateDeviceInfoList(uint32_t& count) override { return DeviceCount(count); }
    bool GetDeviceInfoList(QVector<TAdapterInfo>& list) override {
        list = Devices;
        return !Fail;
    }
};
