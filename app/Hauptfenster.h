#pragma once
// The main window: MDI frame with menu, tool bar and status bar; owns the
// adapter driver and every child window and offers its services to them.

#include "app/DatabaseMenu.h"
#include "app/MainServices.h"
#include "app/Pictures.h"
#include "app/Protokoll.h"
#include "app/UserDialogs.h"
#include "app/core/ActivationOrder.h"
#include "app/core/BrellAdapterPorts.h"
#include "app/core/BusLoad.h"
#include "app/core/ChannelBusLoads.h"
#include "app/core/ConnectionStatus.h"
#include "app/core/CountingTransmitPort.h"
#include "app/core/FTDI.h"
#include "app/core/LastFrames.h"
#include "app/core/MessageDistributor.h"
#include "app/core/RxLossWatch.h"
#include "app/core/SettingsFile.h"
#include "can/BrellCanDrv.h"
#include "signals/core/LoadedDatabases.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <vector>

class QDialog;
class QMdiArea;
class TFrameGridTimer;

class QToolButton;
class TAdapterMenu;
class TChildWindowRegistry;

struct TChildWindowClass;
class TEmpfangPrototypForm;
class TStatusFeed;
class TStatusPanels;
class TWiedergabeForm;
class TWindowMenu;

struct TMainFormSetup {
    const TChildWindowRegistry* Registry = nullptr; // required
    QString SettingsFile;                           // full path of the settings file
    QString SettingsSeedFile;                       // read while SettingsFile does not exist yet
    QString Version;                                // shown in the Info dialog
    QStringList ReadmeCandidates;                   // "readme.txt" locations, first found wins
    QString LibraryPath;                            // adapter library; empty: the driver searches
    TLanguage Language = TLanguage::German;         // the interface's, as installed at start
    std::unique_ptr<TAdapterEnumeration> Adapters;  // null: the real enumeration
    // Message boxes, file dialogs and modal dialogs of the main window and
    // its children; tests answer without a modal loop. Null: the real ones.
    // Must outlive the main window.
    TUserDialogs* Dialogs = nullptr;
};

class TMainForm : public QMainWindow, public TMainServices {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormSetup setup, QWidget* parent = nullptr);
    ~TMainForm() override;

    // TMainServices
    const TDisplaySettings& DisplaySettings() const override { return FDisplay; }
    TUserDialogs& Dialogs() override { return FSetup.Dialogs ? *FSetup.Dialogs : FQtDialogs; }
    void ProtokollAddLine(const QString& line) override;
    void ProtokollAddWarning(const QString& line) override;
    void ProtokollAddError(const QString& line) override;
    void ProtokollShowWarning(const QString& line) override;
    void IncrementTxCount() override;
    void AddTxCount(uint32_t count) override;
    TTransmitPort& TransmitPort() override { return FTransmitPort; }
    void SetFrameTap(std::shared_ptr<TFrameTap> tap) override {
        if (FBrellCAN)
            FBrellCAN->SetFrameTap(std::move(tap));
    }
    QAction* AddWindowMenuEntry(TChildForm* window) override;
    void RemoveWindowMenuEntry(QAction* entry) override;
    int32_t SendMessages(const TCanFrame* frames, int32_t count) override;
    TSendReadiness SendReadiness() const override;
    TSendReadiness ChannelSendReadiness(int channel) const override;
    int RxRefreshMs() const override { return FSettings.RxRefreshMs; }
    bool RxShowAscii() const override { return FSettings.RxShowAscii; }
    QString& LastRxLogFile() override { return FLastRxLogFile; }
    QString& LastSendListFile() override { return FLastSendListFile; }
    QString& OpenDialogFileName() override { return FOpenDialogFileName; }
    QIcon ButtonImage(int index) const override { return FPictures.ButtonIcon(index); }
    const QPixmap& CheckerImage(int index) const override { return FPictures.CheckerImage(index); }
    bool LastMessage(uint32_t id, TChannelMask channels, TNachricht& out) const override {
        return FLastFrames.Find(id, out, channels);
    }
    const TDatabaseSet& Databases() const override { return FDatabases.Set(); }
    const TChannelTable& Channels() const override { return FSettings.Channels; }

    // Connection
    void ConnectAdapter();
    void DisconnectAdapter();
    void ResetMnuClick();
    // The adapter library's lines for the user, into the protocol window,
    // which opens for them; all are warnings or errors.
    void ShowLibraryNotices(TLogLineKind kind = TLogLineKind::Warning);
    void DongleListPopupPopup();
    void OnPopupMenuItemClick(uint32_t deviceNumber);
    void UpdateIdFormatActions();
    void UpdateStatusPanels();
    void RefreshTrafficWindows();
    // Brings the counter texts and the lost-frames field up to date; runs
    // about every 100 ms while connected or while the counters move, so a
    // full bus does not rewrite the status bar per batch.
    void RefreshCounters();

    // Adapter events.
    void BrellCANCanRxDEvent(uint32_t index, const TCanFrame* msg, int32_t count);
    void BrellCANCanStatusEvent(uint32_t index, TDeviceStatus status);
    // Frames of a log playback: the same road, but the bus load counts them
    // in the log's own time.
    void PlayFrames(const TCanFrame* msg, int32_t count);
    void ShowSentFrames(const TCanFrame* frames, int32_t count) override;
    void SetForwardTap(std::shared_ptr<TFrameTap> tap) override {
        if (FBrellCAN) // gone before the child windows when the main window goes
            FBrellCAN->SetForwardTap(std::move(tap));
    }
    QStringList SettingsSection(const QString& section) const override {
        return ReadSettingsSection(SettingsSource(), section);
    }
    bool WriteSettingsSection(const QString& section, const QStringList& lines, QString& reason) override {
        return ::WriteSettingsSection(SettingsSource(), FSetup.SettingsFile, section, lines, reason);
    }

    // Child windows
    TChildForm* OpenChildWindow(const QString& className);
    TChildForm* OpenChildWindow(const TChildWindowClass& windowClass);
    // Most recently focused first, then the never focused in creation order.
    std::vector<TChildForm*> ChildWindows() const;
    void actInstrumentOeffnenExecute();
    // Opens an instrument file as a new window (also from the command line).
    void OpenInstrumentFile(const QString& fileName);
    void actEinstellungenExecute();
    // "Kanäle...": the channel dialog.
    void actKanaeleExecute();
    // Takes a new channel table; windows hear of new names.
    void SetChannels(const TChannelTable& table);
    void ShowInfo(bool atStart);
    // Opens the playback window and asks for a log to play.
    void actLogAbspielenExecute();
    TWiedergabeForm* PlaybackWindow() const;
    // CAN databases: "Datenbank laden..." asks for files; loading and removing
    // tell every child window.
    void actDatenbankLadenExecute();
    void LoadDatabases(const QStringList& paths);
    void RemoveDatabase(const QString& path);
    void RemoveAllDatabases();
    const TLoadedDatabases& LoadedDatabases() const { return FDatabases; }
    QMenu* DatabaseRemoveMenu() const { return FDatabaseMenu->RemoveMenu(); }
    QAction* DatabaseChannelsAction() const { return FDatabaseMenu->ChannelsAction(); }
    // Shows the bus load since the last call (once a second by a timer);
    // played frames count over the log time the playback advanced.
    void RefreshBusLoad();

    // Settings file: restore at first show, write at close. Returns false
    // when the file could not be written (the user has been told).
    void RestoreChildWindows();
    bool WriteSettings();

    // State, read by tests and the status bar.
    bool Connected() const { return FConnected; }
    int32_t RxCount() const { return FDistributor.RxCount(); }
    int32_t TxCount() const { return FTxCount; }
    // Lost frames since the last counter reset.
    uint64_t LostCount() const;
    int ConnectionImage() const { return int(FImage); }
    // The connection of each channel (channel 1's status drives the panels).
    const TChannelConnections& Links() const { return FLinks; }
    const TGeneralSettings& GeneralSettings() const { return FSettings; }
    TGeneralSettings& GeneralSettings() { return FSettings; }
    TProtokollForm* ProtocolWindow() const { return FProtocolWindow; }
    TStatusPanels* StatusPanels() const { return FStatus; }
    QMenu* WindowMenu() const { return FWindowMenu; }
    TWindowMenu* Windows() const { return FWindows; }
    QMenu* DongleListPopup() const;
    QToolButton* VerbindenToolBtn() const { return FConnectButton; }
    QMdiArea* MdiArea() const { return FMdi; }
    TBrellCAN& BrellCAN() { return *FBrellCAN; }
    const TPictureLists& Pictures() const { return FPictures; }

    // Actions
    QAction *FActVerbinden, *FActInstrumentOeffnen, *FActEinstellungen, *FActBeenden, *FActInfo;
    QAction *FActLogAbspielen, *FActLogSenden, *FActAufzeichnung, *FActGateway, *FActDatenbankLaden,
        *FActKanaele;
    QAction *FActDezID, *FActHexID, *FActDezDaten, *FActHexDaten, *FActBinDaten;
    QAction *FActStandardID, *FActErweiterteID, *FActZaehlerReset, *FResetMnu;
    QAction *FActEmpfangsFenster, *FActSendeFenster, *FActProtokoll, *FActAnalogInstrumentFenster;
    QAction *FActOszillogrammFenster, *FActWertAnzeigeFenster, *FActBitIndikatorFenster;
    QAction* FActSignalverlaufFenster;
    QAction *FActNextMDI, *FActPrevMDI;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void SetUpDriver();
    void ApplyWindowGeometry();
    // The settings file to read: ours, or before it exists the seed.
    QString SettingsSource() const;
    void FitFrameToScreen();
    void SetConnectedControls(bool connected);
    void RepaintConnectionPanel();
    void CollectReceivers(std::vector<TEmpfangPrototypForm*>& out);
    void DistributeFrames(const TCanFrame* msg, int32_t count, bool received = true);
    void StartSoakStats();
    void ResetCounters();
    void ShowLines(const std::vector<TConnectionLine>& lines);
    void NotifyDatabasesChanged();
    // Opens the protocol window first if open.
    void ShowDatabaseLines(const std::vector<TLoadedDatabases::TLine>& lines, bool open);

    TMainFormSetup FSetup;
    TQtUserDialogs FQtDialogs;
    TPictureLists FPictures;
    QIcon FChildIcon;
    std::unique_ptr<TBrellCAN> FBrellCAN;
    TDisplaySettings FDisplay;
    TGeneralSettings FSettings;
    TBrellAdapterPorts FPorts{*FBrellCAN};
    TChannelConnections FLinks{FPorts};
    bool FConnected = false; // at least one channel connected
    TConnectionImage FImage = TConnectionImage::Disconnected;
    TMessageDistributor FDistributor;
    TActivationOrder FOrder;
    TReceiverLists<TEmpfangPrototypForm> FReceiverLists;
    // Context of the windows' destroyed connections: it goes before FOrder
    // and FReceiverLists, so a child window destroyed late never reaches them.
    QObject FOrderContext;
    int32_t FTxCount = 0;
    TStatusFeed* FFeed = nullptr; // a child of this window
    TChannelBusLoads FBusLoads;
    TCountingTransmitPort FTransmitPort{*FBrellCAN, FBusLoads};
    TLastFrames FLastFrames;
    QElapsedTimer FBusLoadClock;
    QPointer<TWiedergabeForm> FPlayback;
    QString FLastRxLogFile, FLastSendListFile, FOpenDialogFileName;
    QPointer<TProtokollForm> FProtocolWindow;
    TLoadedDatabases FDatabases;
    QString FLastDatabaseFile;
    TDatabaseMenu* FDatabaseMenu = nullptr;

    QMdiArea* FMdi = nullptr;
    TStatusPanels* FStatus = nullptr;
    QPointer<QMenu> FWindowMenu;
    TWindowMenu* FWindows = nullptr; // a child of this window
    TAdapterMenu* FDongleListPopup = nullptr;
    QToolButton* FConnectButton = nullptr;
    QAction* FConnectToolAction = nullptr;

    bool FRestored = false;
    bool FSettingsWritten = false;
    std::vector<const void*> FOrderBuffer;
    std::vector<TCanFrame> FSentShown; // a replay's sent frames on their way to the receive lists
};
