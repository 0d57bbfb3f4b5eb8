#include "app/Hauptfenster.h"

#include "app/AdapterMenu.h"
#include "app/ChildWindowRegistry.h"
#include "app/DatabaseMenu.h"
#include "app/DatenbankKanaele.h"
#include "app/Einstellungen.h"
#include "app/EmpfangPrototyp.h"
#include "app/Info.h"
#include "app/Kanaele.h"
#include "app/Protokoll.h"
#include "app/StatusFeed.h"
#include "app/StatusPanels.h"
#include "app/UserDialogs.h"
#include "app/Wiedergabe.h"
#include "app/WindowMenu.h"
#include "app/core/IniFile.h"
#include "app/core/StatusTexts.h"
#include "app/core/WindowFit.h"
#include "displays/FrameGridTimer.h"
#include "displays/RepaintThrottle.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

const QString ProtocolClass = QStringLiteral("TProtokollForm");
const QSize FirstStartSize(1024, 740);

QAction* MakeAction(QObject* owner, const QString& text, const QKeySequence& shortcut = QKeySequence()) {
    auto* a = new QAction(text, owner);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

// The largest font, up to the given one, in which every caption fits a
// 76-pixel tool button.
QFont ToolBarFont(QFont font, const QStringList& captions) {
    const int room = 76 - 6;
    while (font.pointSizeF() > 6.5) {
        const QFontMetrics fm(font);
        int widest = 0;
        for (const QString& c : captions)
            widest = std::max(widest, fm.horizontalAdvance(c));
        if (widest <= room)
            break;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

} // namespace

TMainForm::TMainForm(TMainFormSetup setup, QWidget* parent)
    : QMainWindow(parent), FSetup(std::move(setup)), FBrellCAN(std::make_unique<TBrellCAN>()) {
    Q_ASSERT(FSetup.Registry);
    setWindowTitle(QStringLiteral("CAN-Quarvel for Brell-CAN"));
    setWindowIcon(TPictureLists::AppIcon());
    FChildIcon = TPictureLists::AppIcon();
    setMinimumSize(740, 525);
    resize(756, 568);

    FMdi = new QMdiArea(this);
    FMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(FMdi);
    connect(FMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w)
            FOrder.Activated(w);
    });

    FStatus = new TStatusPanels(this);
    setStatusBar(FStatus);
    TStatusFeed::TSources sources;
    sources.RxCount = [this] { return FDistributor.RxCount(); };
    sources.TxCount = [this] { return FTxCount; };
    sources.Connected = [this] { return FConnected; };
    sources.Loss = [this] { return FBrellCAN->RxLoss(); };
    sources.ChannelLoss = [this](int channel) { return FBrellCAN->RxLoss(uint32_t(channel)).Frames(); };
    sources.ProtocolLine = [this](const QString& line) { ProtokollAddLine(line); };
    FFeed = new TStatusFeed(*FStatus, FSettings.Channels, FLinks, std::move(sources), this);
    auto* busLoadTimer = new TFrameGridTimer(this);
    connect(busLoadTimer, &TFrameGridTimer::timeout, this, &TMainForm::RefreshBusLoad);
    busLoadTimer->start(1000);
    FBusLoadClock.start();
    StartSoakStats();

    if (!FSetup.Adapters)
        FSetup.Adapters = CreateAdapterEnumeration(FSetup.LibraryPath.isEmpty() ? TBrellCAN::FindLibrary()
                                                                                : FSetup.LibraryPath);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    SetUpDriver();

    // Creation: counters, panels, display settings, settings file.
    UpdateStatusPanels();
    FActHexID->trigger();
    FActStandardID->trigger();
    FConnected = false;
    {
        const TIniFile ini(SettingsSource());
        FSettings = ReadGeneralSettings(ini);
    }
    FLinks.Follow(FSettings.Channels);
    FFeed->ShowChannels();
    ApplyWindowGeometry();
    RepaintConnectionPanel();
    UpdateIdFormatActions();
    if (FSettings.ShowInfoAtStart)
        ShowInfo(true);
}

TMainForm::~TMainForm() {
    // The driver goes first so that no adapter event reaches a half-destroyed
    // window; the child windows go while this window's members still exist.
    delete FPlayback;
    FTransmitPort.Detach();
    FBrellCAN.reset();
    disconnect(FMdi, nullptr, this, nullptr);
    for (QMdiSubWindow* w : FMdi->subWindowList())
        delete w;
}

void TMainForm::CreateActions() {
    FActVerbinden = MakeAction(this, tr("&Verbinden"), Qt::Key_F2);
    FActVerbinden->setIcon(FPictures.ButtonIcon(BtnConnect));
    connect(FActVerbinden, &QAction::triggered, this, [this] {
        if (FConnected) {
            DisconnectAdapter();
            FBrellCAN->StopDriver();
        } else {
            ConnectAdapter();
        }
        UpdateIdFormatActions();
    });
    FActInstrumentOeffnen = MakeAction(this, tr("Öffnen..."), Qt::Key_F3);
    FActInstrumentOeffnen->setIcon(FPictures.ButtonIcon(BtnLoad));
    connect(FActInstrumentOeffnen, &QAction::triggered, this, &TMainForm::actInstrumentOeffnenExecute);
    FActLogAbspielen = MakeAction(this, tr("Log abspielen..."), Qt::Key_F4);
    connect(FActLogAbspielen, &QAction::triggered, this, &TMainForm::actLogAbspielenExecute);
    FActDatenbankLaden = MakeAction(this, tr("Datenbank laden..."));
    connect(FActDatenbankLaden, &QAction::triggered, this, &TMainForm::actDatenbankLadenExecute);
    FActEinstellungen = MakeAction(this, tr("&Einstellungen"), Qt::Key_F12);
    FActEinstellungen->setIcon(FPictures.ButtonIcon(BtnSettings));
    connect(FActEinstellungen, &QAction::triggered, this, &TMainForm::actEinstellungenExecute);
    FActKanaele = MakeAction(this, tr("Kanäle..."));
    connect(FActKanaele, &QAction::triggered, this, &TMainForm::actKanaeleExecute);
    FActBeenden = MakeAction(this, tr("&Beenden"));
    FActBeenden->setIcon(FPictures.ButtonIcon(BtnExit));
    connect(FActBeenden, &QAction::triggered, this, &QWidget::close);
    FActInfo = MakeAction(this, tr("&Info über"));
    FActInfo->setIcon(FPictures.ButtonIcon(BtnInfo));
    connect(FActInfo, &QAction::triggered, this, [this] { ShowInfo(false); });

    auto exclusive = [this](std::initializer_list<QAction*> actions) {
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (QAction* a : actions) {
            a->setCheckable(true);
            group->addAction(a);
        }
    };
    FActDezID = MakeAction(this, tr("Dezimale ID Anzeige"));
    FActHexID = MakeAction(this, tr("Hexadezimale ID Anzeige"));
    exclusive({FActDezID, FActHexID});
    connect(FActDezID, &QAction::triggered, this, [this] {
        FDisplay.IdDisplayMode = TIdDisplayMode::Decimal;
        RefreshTrafficWindows();
    });
    connect(FActHexID, &QAction::triggered, this, [this] {
        FDisplay.IdDisplayMode = TIdDisplayMode::Hexadecimal;
        RefreshTrafficWindows();
    });
    FActDezDaten = MakeAction(this, tr("Dezimale Daten Anzeige"));
    FActHexDaten = MakeAction(this, tr("Hexadezimale Daten Anzeige"));
    FActBinDaten = MakeAction(this, tr("Binäre Daten Anzeige"));
    exclusive({FActDezDaten, FActHexDaten, FActBinDaten});
    FActHexDaten->setChecked(true);
    const std::pair<QAction*, TDataDisplayMode> dataModes[] = {{FActDezDaten, TDataDisplayMode::Decimal},
                                                               {FActHexDaten, TDataDisplayMode::Hexadecimal},
                                                               {FActBinDaten, TDataDisplayMode::Binary}};
    for (const auto& dataMode : dataModes) {
        const TDataDisplayMode mode = dataMode.second; // not every compiler captures a structured binding
        connect(dataMode.first, &QAction::triggered, this, [this, mode] {
            FDisplay.DataDisplayMode = mode;
            RefreshTrafficWindows();
        });
    }
    FActStandardID = MakeAction(this, tr("Standard ID"));
    FActErweiterteID = MakeAction(this, tr("Erweiterte ID"));
    exclusive({FActStandardID, FActErweiterteID});
    FActStandardID->setChecked(true);
    connect(FActStandardID, &QAction::triggered, this, [this] {
        FDisplay.SetIdFormat(TIdFormat::Standard);
        RefreshTrafficWindows();
    });
    connect(FActErweiterteID, &QAction::triggered, this, [this] {
        FDisplay.SetIdFormat(TIdFormat::Extended);
        RefreshTrafficWindows();
    });

    FActZaehlerReset = MakeAction(this, tr("Zähler zurücksetzen"));
    FActZaehlerReset->setIcon(FPictures.ButtonIcon(BtnCounters));
    FActZaehlerReset->setToolTip(tr("Zähler für Empfangene und Gesendete Nachrichten zurücksetzen"));
    FActZaehlerReset->setStatusTip(FActZaehlerReset->toolTip());
    connect(FActZaehlerReset, &QAction::triggered, this, &TMainForm::ResetCounters);
    FResetMnu = MakeAction(this, tr("CAN-Controller Reset"));
    connect(FResetMnu, &QAction::triggered, this, &TMainForm::ResetMnuClick);

    auto opener = [this](const QString& text, const QKeySequence& key, const QString& className) {
        QAction* a = MakeAction(this, text, key);
        connect(a, &QAction::triggered, this, [this, className] { OpenChildWindow(className); });
        return a;
    };
    FActEmpfangsFenster =
        opener(tr("Empfangsliste"), QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("TEmpfangForm"));
    FActSendeFenster =
        opener(tr("Sendeliste"), QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("TSendenForm"));
    FActProtokoll = opener(tr("Protokoll"), QKeySequence(Qt::CTRL | Qt::Key_P), ProtocolClass);
    FActAnalogInstrumentFenster = opener(tr("Analog Instrument"), QKeySequence(Qt::CTRL | Qt::Key_A),
                                         QStringLiteral("TAnalogInstrumentForm"));
    FActOszillogrammFenster =
        opener(tr("Oszillogramm"), QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("TOszillogrammForm"));
    FActWertAnzeigeFenster =
        opener(tr("Wert Anzeige"), QKeySequence(Qt::CTRL | Qt::Key_W), QStringLiteral("TWertAnzeigeForm"));
    FActBitIndikatorFenster =
        opener(tr("Bit Indikator"), QKeySequence(Qt::CTRL | Qt::Key_B), QStringLiteral("TBitIndikatorForm"));
    FActSignalverlaufFenster =
        opener(tr("Signalverlauf"), QKeySequence(Qt::CTRL | Qt::Key_G), QStringLiteral("TSignalverlaufForm"));
    FActLogSenden =
        opener(tr("Log senden..."), QKeySequence(Qt::SHIFT | Qt::Key_F4), QStringLiteral("TLogSendenForm"));
    FActAufzeichnung = opener(tr("Aufzeichnung..."), Qt::Key_F5, QStringLiteral("TAufzeichnungForm"));
    FActGateway = opener(tr("Gateway"), QKeySequence(), QStringLiteral("TGatewayForm"));
}

void TMainForm::CreateMenus() {
    QMenu* datei = menuBar()->addMenu(tr("&Datei"));
    datei->addAction(FActVerbinden);
    datei->addSeparator();
    datei->addAction(FActInstrumentOeffnen);
    datei->addAction(FActLogAbspielen);
    datei->addAction(FActLogSenden);
    datei->addAction(FActAufzeichnung);
    datei->addSeparator();
    datei->addAction(FActDatenbankLaden);
    FDatabaseMenu = new TDatabaseMenu(*datei, FDatabases,
                                      {[this](const QString& path) { RemoveDatabase(path); },
                                       [this] { RemoveAllDatabases(); },
                                       [this] {
                                           std::vector<TLoadedDatabases::TLine> lines;
                                           if (!EditDatabaseChannels(Dialogs(), this, FDatabases, lines))
                                               return;
                                           ShowDatabaseLines(lines, !lines.empty());
                                           NotifyDatabasesChanged();
                                       }},
                                      this);
    datei->addSeparator();
    datei->addAction(FActEinstellungen);
    datei->addSeparator();
    datei->addAction(FActBeenden);

    QMenu* ansicht = menuBar()->addMenu(tr("&Ansicht"));
    ansicht->addActions({FActDezID, FActHexID});
    ansicht->addSeparator();
    ansicht->addActions({FActDezDaten, FActHexDaten, FActBinDaten});
    ansicht->addSeparator();
    ansicht->addActions({FActSendeFenster, FActEmpfangsFenster, FActAnalogInstrumentFenster,
                         FActOszillogrammFenster, FActWertAnzeigeFenster, FActBitIndikatorFenster,
                         FActSignalverlaufFenster, FActGateway, FActProtokoll});

    QMenu* controller = menuBar()->addMenu(tr("&CAN-Controller"));
    controller->addActions({FActStandardID, FActErweiterteID});
    controller->addSeparator();
    controller->addActions({FResetMnu, FActZaehlerReset});

    FWindowMenu = menuBar()->addMenu(tr("&Fenster"));
    FWindows = new TWindowMenu(*FMdi, *FWindowMenu, this);
    FActNextMDI = FWindows->NextAction;
    FActPrevMDI = FWindows->PreviousAction;

    QMenu* hilfe = menuBar()->addMenu(tr("&Hilfe"));
    hilfe->addAction(FActInfo);
}

void TMainForm::CreateToolBar() {
    auto* bar = addToolBar(tr("Werkzeuge"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    // Tool buttons trigger the actions but carry their own captions and pictures.
    auto button = [this, bar](QAction* action, const QString& text, TToolPicture picture) {
        auto* proxy = new QAction(QIcon(FPictures.ToolImage(picture)), text, bar);
        proxy->setToolTip(action->text().remove(QLatin1Char('&')));
        connect(proxy, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, proxy, &QAction::setEnabled);
        bar->addAction(proxy);
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(proxy)))
            b->setFixedSize(76, 52);
        return proxy;
    };
    bar->setFont(
        ToolBarFont(bar->font(), {tr("Einstellungen"), tr("Empfangsliste"), tr("Oszillogramm"),
                                  tr("Bit Indikator"), tr("Signalverlauf"), tr("Aufzeichnung"), tr("Trennen"),
                                  tr("Wert Anzeige"), tr("Analog Inst."), tr("Sendeliste")}));

    FDongleListPopup = new TAdapterMenu(*FSetup.Adapters, FSettings.Channels, FActKanaele, this);
    FConnectToolAction = button(FActVerbinden, tr("Verbinden"), ToolDisconnected);
    FConnectButton = qobject_cast<QToolButton*>(bar->widgetForAction(FConnectToolAction));
    FConnectButton->setMenu(FDongleListPopup);
    FConnectButton->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    button(FActEinstellungen, tr("Einstellungen"), ToolSettings);
    bar->addSeparator();
    button(FActInstrumentOeffnen, tr("Öffnen"), ToolOpen);
    bar->addSeparator();
    button(FActSendeFenster, tr("Sendeliste"), ToolSendList);
    button(FActEmpfangsFenster, tr("Empfangsliste"), ToolReceiveList);
    button(FActAnalogInstrumentFenster, tr("Analog Inst."), ToolAnalogInstrument);
    button(FActOszillogrammFenster, tr("Oszillogramm"), ToolOscillogram);
    button(FActBitIndikatorFenster, tr("Bit Indikator"), ToolBitIndicator);
    button(FActWertAnzeigeFenster, tr("Wert Anzeige"), ToolValueDisplay);
    button(FActSignalverlaufFenster, tr("Signalverlauf"), ToolSignalPlot);
    bar->addSeparator();
    button(FActAufzeichnung, tr("Aufzeichnung"), ToolRecord);
}

void TMainForm::SetUpDriver() {
    FBrellCAN->SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
    FBrellCAN->SetPnPEnable(false);
    FBrellCAN->SetRxDFifoSize(10000);
    FBrellCAN->SetOpenStr(QStringLiteral("TimeStampMode=4"));
    // The windows show received frames only at the display frames: at a full
    // bus the frames are taken out just before each of them, one wake-up of
    // the GUI thread per frame instead of eight.
    FBrellCAN->SetDrainSchedule([] {
        constexpr int LeadMs = 2;
        const int ms = TRepaintThrottle::MsToNextFrame() - LeadMs;
        return ms >= 1 ? ms : ms + TRepaintThrottle::MinIntervalMs;
    });
    if (!FSetup.LibraryPath.isEmpty())
        FBrellCAN->SetLibraryPath(FSetup.LibraryPath);
    // The adapter library's lines in the protocol window speak the interface's language.
    FBrellCAN->SetNoticeLanguage(LanguageCode(FSetup.Language).toLatin1());
    connect(FBrellCAN.get(), &TBrellCAN::OnCanRxDEvent, this, &TMainForm::BrellCANCanRxDEvent,
            Qt::DirectConnection);
    connect(FBrellCAN.get(), &TBrellCAN::OnCanStatusEvent, this, &TMainForm::BrellCANCanStatusEvent,
            Qt::DirectConnection);
}

void TMainForm::ApplyWindowGeometry() {
    // Within the screen the window was on, or the primary one if it is on none.
    const QPoint corner(FSettings.Left, FSettings.Top);
    QScreen* screen = QGuiApplication::screenAt(corner + QPoint(1, 1));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(corner, FirstStartSize);
    // Without a size of its own (the first start) the window opens large
    // enough for its tool bar, its status bar and a receive list beside a
    // plot, as far as the screen allows; the minimum size cuts the status bar.
    const int32_t width = FSettings.Width > 0 ? FSettings.Width : FirstStartSize.width();
    const int32_t height = FSettings.Height > 0 ? FSettings.Height : FirstStartSize.height();
    const QRect fitted = FitWindow(FSettings.Left, FSettings.Top, width, height, area, minimumSize());
    move(fitted.topLeft());
    resize(fitted.size());
}

QString TMainForm::SettingsSource() const {
    return SettingsReadPath(FSetup.SettingsFile, FSetup.SettingsSeedFile);
}

// ---- services ---------------------------------------------------------------

void TMainForm::ProtokollAddLine(const QString& line) {
    if (FProtocolWindow)
        FProtocolWindow->AddLine(line);
}

void TMainForm::ProtokollAddWarning(const QString& line) {
    if (FProtocolWindow)
        FProtocolWindow->AddLine(line, TLogLineKind::Warning);
}

void TMainForm::ProtokollAddError(const QString& line) {
    if (FProtocolWindow)
        FProtocolWindow->AddLine(line, TLogLineKind::Error);
}

void TMainForm::ProtokollShowWarning(const QString& line) {
    if (!FProtocolWindow)
        OpenChildWindow(ProtocolClass);
    ProtokollAddWarning(line);
}

void TMainForm::IncrementTxCount() {
    AddTxCount(1);
}

void TMainForm::AddTxCount(uint32_t count) {
    FTxCount = int32_t(uint32_t(FTxCount) + count);
    FFeed->CountersChanged();
}

QAction* TMainForm::AddWindowMenuEntry(TChildForm* window) {
    return FWindows ? FWindows->AddEntry(*window) : nullptr;
}

void TMainForm::RemoveWindowMenuEntry(QAction* entry) {
    if (FWindows)
        FWindows->RemoveEntry(entry);
}

int32_t TMainForm::SendMessages(const TCanFrame* frames, int32_t count) {
    const int32_t result = FBrellCAN->SendFrames(frames, count);
    if (result >= 0)
        FBusLoads.Add(frames, count);
    return result;
}

// ---- connection ---------------------------------------------------------------

void TMainForm::ConnectAdapter() {
    if (!FDongleListPopup->ReadyToConnect(*FConnectButton, Dialogs(),
                                          [this](const QString& line) { ProtokollAddError(line); }))
        return;
    // Why a channel did not open, or what an adapter's own settings differ in.
    std::vector<TConnectionLine> lines;
    for (TChildForm* w : ChildWindows())
        w->ConnectionBeginning();
    const bool connected = FLinks.Connect(FSettings.Channels, lines);
    ShowLines(lines);
    FFeed->ShowChannels();
    if (!connected) {
        for (TChildForm* w : ChildWindows())
            w->ConnectionChanged();
        return;
    }
    FConnected = true;
    FImage = TConnectionImage::Connected;
    SetConnectedControls(true);
    if (FPlayback)
        FPlayback->SetAdapterConnected(true);
    FFeed->ShowLoss();
    FFeed->CountersChanged();
}

void TMainForm::DisconnectAdapter() {
    FLinks.Disconnect();
    FConnected = false;
    FImage = TConnectionImage::Disconnected;
    SetConnectedControls(false);
    if (FPlayback)
        FPlayback->SetAdapterConnected(false);
    UpdateIdFormatActions();
    FFeed->RefreshCounters();
}

void TMainForm::ShowLines(const std::vector<TConnectionLine>& lines) {
    if (lines.empty())
        return;
    // Said once and needed now: the protocol window opens for it.
    if (!FProtocolWindow)
        OpenChildWindow(ProtocolClass);
    for (const TConnectionLine& line : lines)
        FProtocolWindow->AddLine(line.Text, line.Kind);
}

void TMainForm::SetConnectedControls(bool connected) {
    FDongleListPopup->SetConnected(connected);
    FActVerbinden->setText(connected ? tr("&Trennen") : tr("&Verbinden"));
    FConnectToolAction->setText(connected ? tr("Trennen") : tr("Verbinden"));
    FConnectToolAction->setIcon(QIcon(FPictures.ToolImage(connected ? ToolConnected : ToolDisconnected)));
    RepaintConnectionPanel();
    for (TChildForm* w : ChildWindows())
        w->ConnectionChanged();
}

TSendReadiness TMainForm::SendReadiness() const {
    return ChannelSendReadiness(0);
}

TSendReadiness TMainForm::ChannelSendReadiness(int channel) const {
    if (!FConnected || channel < 0 || channel >= FSettings.Channels.Count() ||
        FLinks.Link(channel).State != TLinkState::Open)
        return TSendReadiness::NotConnected;
    return FSettings.Channels.At(channel).ListenOnly ? TSendReadiness::ListenOnly : TSendReadiness::Ready;
}

void TMainForm::RepaintConnectionPanel() {
    FStatus->ConnectionPanel()->SetContent(FPictures.UsbImage(int(FImage)),
                                           BaudRateName(FSettings.Channels.First().BaudIndex));
}

void TMainForm::UpdateIdFormatActions() {
    FActStandardID->setEnabled(!FConnected);
    FActErweiterteID->setEnabled(!FConnected);
}

void TMainForm::UpdateStatusPanels() {
    FFeed->UpdatePanels();
}

void TMainForm::RefreshCounters() {
    FFeed->RefreshCounters();
}

uint64_t TMainForm::LostCount() const {
    return FFeed->LostCount();
}

void TMainForm::ResetCounters() {
    FFeed->ResetLoss(); // losses until now are told, then the count starts again
    FDistributor.ResetRxCount();
    FTxCount = 0;
    UpdateStatusPanels();
}

void TMainForm::DongleListPopupPopup() {
    FDongleListPopup->Fill();
}

QMenu* TMainForm::DongleListPopup() const {
    return FDongleListPopup;
}

void TMainForm::OnPopupMenuItemClick(uint32_t deviceNumber) {
    FDongleListPopup->Choose(deviceNumber);
}

void TMainForm::ResetMnuClick() {
    ProtokollAddLine(tr("Dongle-Reset senden"));
    FLinks.SelectModeAll(3, 0x000A);
    ShowLibraryNotices();
    ResetCounters();
}

void TMainForm::ShowLibraryNotices(TLogLineKind kind) {
    const QStringList lines = FBrellCAN->TakeNotices();
    if (lines.isEmpty())
        return;
    // Said once and needed now (a connect that failed, an adapter that was
    // lost): the protocol window opens for it.
    if (!FProtocolWindow)
        OpenChildWindow(ProtocolClass);
    for (const QString& line : lines)
        FProtocolWindow->AddLine(line, kind);
}

void TMainForm::RefreshTrafficWindows() {
    for (TChildForm* w : ChildWindows())
        w->DisplaySettingsChanged();
}

// ---- adapter events -------------------------------------------------------------

void TMainForm::CollectReceivers(std::vector<TEmpfangPrototypForm*>& out) {
    FOrder.Order(FOrderBuffer);
    for (const void* key : FOrderBuffer) {
        auto* w = static_cast<TChildForm*>(const_cast<void*>(key));
        if (w->isHidden()) // closed, waiting to be freed
            continue;
        if (auto* r = qobject_cast<TEmpfangPrototypForm*>(w))
            out.push_back(r);
    }
}

void TMainForm::BrellCANCanRxDEvent(uint32_t, const TCanFrame* msg, int32_t count) {
    if (count > 0)
        FBusLoads.Add(msg, count);
    DistributeFrames(msg, count);
}

void TMainForm::PlayFrames(const TCanFrame* msg, int32_t count) {
    if (count > 0)
        FBusLoads.Meter(0).AddPlayed(msg, count);
    DistributeFrames(msg, count);
}

void TMainForm::ShowSentFrames(const TCanFrame* frames, int32_t count) {
    FSentShown.assign(frames, frames + std::max(count, 0));
    for (TCanFrame& f : FSentShown) // stamped as received frames are
        f.TimeUs = FBrellCAN->ConnectionTimeUs(f.TimeUs);
    DistributeFrames(FSentShown.data(), count, false);
}

void TMainForm::DistributeFrames(const TCanFrame* msg, int32_t count, bool received) {
    if (count > 0) {
        std::vector<TEmpfangPrototypForm*>& receivers = FReceiverLists.Enter();
        CollectReceivers(receivers);
        if (received)
            FLastFrames.Take(msg, count);
        FDistributor.Distribute(msg, count, receivers, received);
        FReceiverLists.Leave();
    }
    FFeed->CountersChanged();
}

void TMainForm::BrellCANCanStatusEvent(uint32_t index, TDeviceStatus status) {
    std::vector<TConnectionLine> lines;
    const TChannelReaction reaction = FLinks.TakeStatus(index, status.DriverState, status.CanState, lines);
    ShowLines(lines);
    if (reaction.AllLost) {
        DisconnectAdapter();
    } else if (reaction.ChannelLost) {
        for (TChildForm* w : ChildWindows())
            w->ConnectionChanged();
    }
    if (reaction.Running && reaction.Channel == 0) {
        FImage = TConnectionImage::Running;
        RepaintConnectionPanel();
    }
    UpdateStatusPanels();
}

// ---- child windows -------------------------------------------------------------

std::vector<TChildForm*> TMainForm::ChildWindows() const {
    std::vector<TChildForm*> out;
    for (const void* key : FOrder.Order())
        out.push_back(static_cast<TChildForm*>(const_cast<void*>(key)));
    return out;
}

TChildForm* TMainForm::OpenChildWindow(const QString& className) {
    const TChildWindowClass* c = FSetup.Registry->Find(className);
    return c ? OpenChildWindow(*c) : nullptr;
}

TChildForm* TMainForm::OpenChildWindow(const TChildWindowClass& windowClass) {
    if (!windowClass.IsReceiverWindow) {
        for (TChildForm* w : ChildWindows())
            if (!w->isHidden() && w->ClassName() == windowClass.Name) {
                w->FormShow();
                return w;
            }
    }
    TChildForm* w = windowClass.Create(*this);
    if (!w)
        return nullptr;
    if (!w->testAttribute(Qt::WA_SetWindowIcon))
        w->setWindowIcon(FChildIcon);
    // Larger than the area it would open with an edge cut off.
    const QSize area = FMdi->viewport()->size();
    if (FMdi->isVisible() && !area.isEmpty() && (w->width() > area.width() || w->height() > area.height()))
        w->resize(w->size().boundedTo(area).expandedTo(w->minimumSizeHint()));
    FMdi->addSubWindow(w);
    FOrder.Created(w);
    connect(w, &QObject::destroyed, &FOrderContext, [this, w] {
        FOrder.Removed(w);
        FReceiverLists.Forget(w);
    });
    FWindows->ShowNew(*w);
    if (auto* protocol = qobject_cast<TProtokollForm*>(w))
        FProtocolWindow = protocol;
    return w;
}

void TMainForm::actInstrumentOeffnenExecute() {
    TFileDialogRequest request;
    request.Title = tr("Instrument laden");
    request.DefaultSuffix = QStringLiteral("qvm");
    request.Filter = tr("Instrument (*.qvm);;Alle Dateien (*.*)");
    const QString fileName = GetSharedOpenFileName(*this, this, request);
    if (!fileName.isEmpty())
        OpenInstrumentFile(fileName);
}

void TMainForm::OpenInstrumentFile(const QString& fileName) {
    const TIniFile file(fileName);
    const TChildWindowClass* c =
        FSetup.Registry->Find(file.ReadString(QStringLiteral("Allgemein"), QStringLiteral("Typ"), QString()));
    if (!c)
        return;
    auto* window = qobject_cast<TEmpfangPrototypForm*>(OpenChildWindow(*c));
    if (!window)
        return;
    qsizetype values = 0;
    for (const QString& section : file.ReadSections())
        values += file.ReadSectionValues(section).size();
    Dialogs().ShowInfo(this, tr("Werte: %1").arg(values));
    window->ApplyInstrumentFile(file);
}

void TMainForm::actLogAbspielenExecute() {
    if (!FPlayback) {
        // Played frames take the road of the driver's receive events.
        FPlayback = new TWiedergabeForm(
            *this, [this](const TCanFrame* frames, int32_t count) { PlayFrames(frames, count); }, this);
        FPlayback->SetAdapterConnected(FConnected);
        // A window that could not keep the whole log says so where the playback ends.
        connect(FPlayback, &TWiedergabeForm::PlaybackEnded, this, [this] {
            for (TChildForm* w : ChildWindows()) {
                const QString note = w->PlaybackEnded();
                if (note.isEmpty())
                    continue;
                ProtokollAddLine(note);
                FPlayback->AddNote(note);
            }
        });
        // Bottom right, above the status bar, where it covers the least.
        FPlayback->adjustSize();
        const QPoint corner = mapToGlobal(QPoint(width(), height() - statusBar()->height()));
        FPlayback->move(corner - QPoint(FPlayback->width() + 24, FPlayback->height() + 48));
    }
    FPlayback->show();
    FPlayback->raise();
    FPlayback->OeffnenBtnClick();
}

// ---- databases ---------------------------------------------------------------------

void TMainForm::actDatenbankLadenExecute() {
    TFileDialogRequest request;
    request.Title = tr("Datenbank laden");
    request.Filter = tr("CAN-Datenbank (*.dbc);;Alle Dateien (*.*)");
    request.DefaultSuffix = QStringLiteral("dbc");
    request.FileName = FLastDatabaseFile;
    const QStringList paths = Dialogs().GetOpenFileNames(this, request);
    if (paths.isEmpty())
        return;
    FLastDatabaseFile = paths.last();
    LoadDatabases(paths);
}

void TMainForm::LoadDatabases(const QStringList& paths) {
    std::vector<TLoadedDatabases::TLine> lines;
    const TLoadedDatabases::TOutcome outcome = FDatabases.Load(paths, lines);
    ShowDatabaseLines(lines, outcome.Problems > 0);
    if (outcome.Loaded > 0)
        NotifyDatabasesChanged();
}

void TMainForm::RemoveDatabase(const QString& path) {
    if (!FDatabases.Remove(path))
        return;
    ProtokollAddLine(tr("Datenbank entfernt: %1").arg(QDir::toNativeSeparators(path)));
    NotifyDatabasesChanged();
}

void TMainForm::RemoveAllDatabases() {
    if (FDatabases.Files().isEmpty())
        return;
    FDatabases.Clear();
    ProtokollAddLine(tr("Alle Datenbanken entfernt"));
    NotifyDatabasesChanged();
}

void TMainForm::NotifyDatabasesChanged() {
    FDatabaseMenu->Update(FSettings.Channels.Count());
    for (TChildForm* w : ChildWindows())
        w->DatabasesChanged();
}

void TMainForm::ShowDatabaseLines(const std::vector<TLoadedDatabases::TLine>& lines, bool open) {
    if (open && !FProtocolWindow)
        OpenChildWindow(ProtocolClass);
    for (const TLoadedDatabases::TLine& line : lines) {
        switch (line.Kind) {
        case TLoadedDatabases::TLine::Error:
            ProtokollAddError(line.Text);
            break;
        case TLoadedDatabases::TLine::Warning:
            ProtokollAddWarning(line.Text);
            break;
        default:
            ProtokollAddLine(line.Text);
        }
    }
}

TWiedergabeForm* TMainForm::PlaybackWindow() const {
    return FPlayback;
}

void TMainForm::StartSoakStats() {
    // For tools/soak.sh: every 10 s one line "ms rx tx lost" to this file.
    const QString path = qEnvironmentVariable("QUARVEL_SOAK_STATS");
    if (path.isEmpty())
        return;
    auto* timer = new QTimer(this);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(timer, &QTimer::timeout, this, [this, path, clock] {
        FFeed->TakeLoss();
        QFile file(path);
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(QByteArray::number(clock->elapsed()) + ' ' + QByteArray::number(RxCount()) + ' ' +
                       QByteArray::number(FTxCount) + ' ' + QByteArray::number(LostCount()) + '\n');
    });
    timer->start(10'000);
}

void TMainForm::RefreshBusLoad() {
    const int64_t elapsed = FBusLoadClock.restart();
    const int64_t logPosition = FPlayback ? FPlayback->Playback().PositionUs() : -1;
    const auto readings = FBusLoads.Take(FSettings.Channels, elapsed, logPosition);
    FFeed->ShowBusLoad(readings);
}

// ---- dialogs ---------------------------------------------------------------------

void TMainForm::actEinstellungenExecute() {
    TEinstellungenForm dialog(FPictures, this);
    const TChannel& first = FSettings.Channels.First();
    const TEinstellungenValues before{first.BaudIndex,       first.DataKbits,       first.ListenOnly,
                                      FSettings.RxRefreshMs, FSettings.RxShowAscii, FSettings.Language};
    dialog.Fill(before, FConnected);
    dialog.OpenChannels = [this, before](const TEinstellungenValues& now) {
        TChannelTable table = FSettings.Channels;
        table.First().BaudIndex = now.BaudIndex;
        table.First().DataKbits = now.DataKbits;
        table.First().ListenOnly = now.ListenOnly;
        if (!EditChannels(Dialogs(), FPictures, this, *FSetup.Adapters, table, FConnected))
            return now;
        SetChannels(table);
        const TChannel& c = FSettings.Channels.First();
        return TEinstellungenValues{c.BaudIndex,        c.DataKbits,        c.ListenOnly,
                                    before.RxRefreshMs, before.RxShowAscii, before.Language};
    };
    if (Dialogs().RunDialog(dialog) != QDialog::Accepted)
        return;
    const TEinstellungenValues after = dialog.Result(before, FConnected);
    FSettings.Channels.First().BaudIndex = after.BaudIndex;
    FSettings.Channels.First().DataKbits = after.DataKbits;
    FSettings.Channels.First().ListenOnly = after.ListenOnly;
    FSettings.RxRefreshMs = after.RxRefreshMs;
    FSettings.RxShowAscii = after.RxShowAscii;
    if (after.Language != FSettings.Language) {
        FSettings.Language = after.Language;
        ProtokollAddLine(tr("Sprache: %1 – gilt nach einem Neustart")
                             .arg(*after.Language == TLanguage::English ? QStringLiteral("English")
                                                                        : QStringLiteral("Deutsch")));
    }
    for (TChildForm* w : ChildWindows())
        w->RxSettingsChanged();
    RepaintConnectionPanel();
}

void TMainForm::actKanaeleExecute() {
    TChannelTable table = FSettings.Channels;
    if (EditChannels(Dialogs(), FPictures, this, *FSetup.Adapters, table, FConnected))
        SetChannels(table);
}

void TMainForm::SetChannels(const TChannelTable& table) {
    const bool renamed = table.Names() != FSettings.Channels.Names();
    FSettings.Channels = table;
    FLinks.Follow(table);
    FFeed->ShowChannels();
    RepaintConnectionPanel();
    if (!renamed)
        return;
    // The databases' channels first: the windows look their names up again.
    FDatabases.SetChannelNames(table.Names());
    FDatabaseMenu->Update(table.Count());
    for (TChildForm* w : ChildWindows())
        w->ChannelsChanged();
    if (FDatabases.AnyChannelChosen())
        NotifyDatabasesChanged();
}

void TMainForm::ShowInfo(bool atStart) {
    TInfoForm dialog(Dialogs(), FSetup.Version, FSetup.ReadmeCandidates, isVisible() ? this : nullptr);
    if (Dialogs().RunDialog(dialog) == QDialog::Accepted && atStart)
        FSettings.ShowInfoAtStart = !dialog.DontShowAgain();
}
