#pragma once
// What the main window offers its child windows. Child windows get this
// interface at construction instead of reaching for the main window.

#include "app/PictureNames.h"
#include "app/core/Channels.h"
#include "app/core/DisplaySettings.h"
#include "app/core/Nachricht.h"
#include "brellapi/brellapi.h"
#include "can/FrameTap.h"
#include "can/TransmitPort.h"
#include "signals/core/DatabaseSet.h"

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QWidget;
class TChildForm;
class TUserDialogs;

// Whether frames handed to the adapter now can go out, and if not, why.
enum class TSendReadiness { Ready, NotConnected, ListenOnly };

class TMainServices {
public:
    virtual ~TMainServices() = default;

    // Display settings and the formatters that read them.
    virtual const TDisplaySettings& DisplaySettings() const = 0;

    // Message boxes, file dialogs and modal dialogs, all through this one seam.
    virtual TUserDialogs& Dialogs() = 0;

    // A routine line of the protocol window ("Senden Nr.: 3"); the oldest
    // routine lines go once 256 are held.
    virtual void ProtokollAddLine(const QString& line) = 0;
    // A warning or an error (why an adapter failed to open or was lost, a
    // damaged file): marked, and kept apart from routine lines, so it stays
    // however many of them follow.
    virtual void ProtokollAddWarning(const QString& line) { ProtokollAddLine(line); }
    virtual void ProtokollAddError(const QString& line) { ProtokollAddLine(line); }
    // A warning that is news now (frames a recording loses): the protocol
    // window opens for it if it is not open.
    virtual void ProtokollShowWarning(const QString& line) { ProtokollAddWarning(line); }
    virtual void IncrementTxCount() = 0;
    // Adds count sends at once (sends made by another thread, collected).
    virtual void AddTxCount(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            IncrementTxCount();
    }

    // "Fenster" menu entry of a child window.
    virtual QAction* AddWindowMenuEntry(TChildForm* window) = 0;
    virtual void RemoveWindowMenuEntry(QAction* entry) = 0;

    // Transmits the frames through the adapter driver, each to the adapter
    // of its channel; the driver's result (-1 if no library is loaded).
    virtual int32_t SendMessages(const TCanFrame* frames, int32_t count) = 0;
    // The same transmit for senders on other threads (automatic sending).
    virtual TTransmitPort& TransmitPort() = 0;
    // Frames an adapter took from a sender on another thread (a replayed
    // log), collected: the receive lists show them as sent frames
    // (MsgFlagTx). Their TimeUs: microseconds of the monotonic clock when
    // they went out.
    virtual void ShowSentFrames(const TCanFrame* frames, int32_t count) { (void)frames, (void)count; }
    // A copy of every frame received and sent goes to tap while one is set
    // (a recording): from the adapter library's thread and the senders'
    // threads, never through the GUI thread. Null: none.
    virtual void SetFrameTap(std::shared_ptr<TFrameTap> tap) { (void)tap; }
    // Where a copy of every received frame goes from the library's thread
    // as it comes (a gateway; TBrellCAN::SetForwardTap); null: nowhere.
    virtual void SetForwardTap(std::shared_ptr<TFrameTap> tap) { (void)tap; }
    // Whether an adapter is connected that sends; windows hear of a change
    // through TChildForm::ConnectionChanged.
    virtual TSendReadiness SendReadiness() const { return TSendReadiness::Ready; }
    // The same for the adapter of one channel (an index into Channels()).
    virtual TSendReadiness ChannelSendReadiness(int channel) const {
        return channel == 0 ? SendReadiness() : TSendReadiness::NotConnected;
    }

    // The channels: their number and names (a frame's Channel is its index
    // here). Windows hear of a change through TChildForm::ChannelsChanged.
    virtual const TChannelTable& Channels() const {
        static const TChannelTable one;
        return one;
    }

    // General settings the receive lists read.
    virtual int RxRefreshMs() const = 0;
    virtual bool RxShowAscii() const = 0;

    // File names remembered for this run only.
    virtual QString& LastRxLogFile() = 0;
    virtual QString& LastSendListFile() = 0;
    // The file name the main window's one open dialog holds from its last
    // use, by whichever window.
    virtual QString& OpenDialogFileName() = 0;

    // Shared pictures by TButtonPicture (32 x 16) and TCheckerPicture (12 x 12).
    virtual QIcon ButtonImage(int index) const = 0;
    virtual const QPixmap& CheckerImage(int index) const = 0;

    // The CAN databases loaded now. Windows keep names and resolve them again
    // when told (TChildForm::DatabasesChanged), never pointers across a change.
    virtual const TDatabaseSet& Databases() const {
        static const TDatabaseSet none;
        return none;
    }

    // A section of the settings file that a feature keeps for itself (not a
    // window's layout): its key=value lines as the file holds them now, and
    // written at once, the file's other sections as they are. False, with
    // the reason, when the file could not be written.
    virtual QStringList SettingsSection(const QString& section) const {
        (void)section;
        return {};
    }
    virtual bool WriteSettingsSection(const QString& section, const QStringList& lines, QString& reason) {
        (void)section, (void)lines, (void)reason;
        return true;
    }

    // The newest frame received with this identifier number on one of the
    // channels; false if none.
    virtual bool LastMessage(uint32_t id, TChannelMask channels, TNachricht& out) const {
        (void)id;
        (void)channels;
        (void)out;
        return false;
    }
};
