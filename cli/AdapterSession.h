#pragma once
// Adapters the command line opens by itself, through the same adapter
// library the application loads (TBrellLibrary::Find): each under its own
// library index, which is the channel of the frames sent to it. Sending
// only: nothing is received (the library's receive queue is left alone).

#include "can/BrellLibrary.h"
#include "can/TransmitPort.h"
#include "frames/CanFrame.h"

#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

class TAdapterSession final : public TTransmitPort {
public:
    ~TAdapterSession() override;

    // Loads and initialises the library; false with the reason.
    bool Load(QString& error);
    // Opens the adapter of that serial number (empty: the first one not
    // open yet) at the bit rates (data 0: classic CAN) and starts its bus;
    // it becomes channel Count() - 1. False with the library's reason.
    bool Open(const QString& serial, uint32_t kbits, uint32_t dataKbits, QString& error);
    int Count() const { return int(FSerials.size()); }
    const QString& Serial(int channel) const { return FSerials[std::size_t(channel)]; }
    // Closes every adapter and releases the library.
    void Close();

    // Each frame to the adapter of its channel, in order (CAN FD frames
    // through the library's FD entry point); how many were taken, the rest
    // from the first refused on were not.
    int32_t Transmit(const TCanFrame* frames, int32_t count) override;

    // The library's lines for the user, oldest first.
    QStringList TakeNotices();

private:
    TBrellLibrary FLibrary;
    std::mutex FLock; // one call into the library at a time from the sending thread
    std::vector<QString> FSerials;
    bool FInitialised = false;
};
