#pragma once
// Adapter enumeration: counts the attached adapters and reads their serial
// numbers and descriptions. Each call can fail (false), as the USB layer can.
//
// On this platform the adapter library itself lists the adapters it would
// open (its CanListAdapters), so the application needs to know nothing of
// the library's configuration.

#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

struct TAdapterInfo {
    QString SerialNumber; // at most 16 characters
    QString Description;  // at most 64 characters
};

class TAdapterEnumeration {
public:
    virtual ~TAdapterEnumeration() = default;

    // Number of attached adapters (list-devices, number only).
    virtual bool DeviceCount(uint32_t& count) = 0;
    // Serial number of adapter n (list-devices, by index).
    virtual bool SerialNumber(uint32_t index, QString& serial) = 0;
    // Builds the device info list and returns its length.
    virtual bool CreateDeviceInfoList(uint32_t& count) = 0;
    // The device info list: serial number and description per adapter.
    virtual bool GetDeviceInfoList(QVector<TAdapterInfo>& list) = 0;
};

// The real enumeration: asks the adapter library at libraryPath (e.g.
// TBrellCAN::FindLibrary()). Every call fails when there is no such library
// or it cannot list its adapters.
std::unique_ptr<TAdapterEnumeration> CreateAdapterEnumeration(const QString& libraryPath);
