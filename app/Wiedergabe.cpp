#include "app/Wiedergabe.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/LogChannelNames.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

// A tick hands out at most this many frames, so the GUI stays responsive
// when playing as fast as possible or catching up.
constexpr std::size_t FastestBatch = 4096;
constexpr std::size_t TimedBatch = 65536;
constexpr int TimedTickMs = 5;
constexpr int ProgressSteps = 1000;

// "1 Nachricht", "2 Nachrichten".
QString Counted(qsizetype count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(TWiedergabeForm::tr(count == 1 ? one : many));
}

QString Seconds(int64_t us) {
    return QLocale().toString(double(us) / 1e6, 'f', 1);
}

} // namespace

TWiedergabeForm::TWiedergabeForm(TMainServices& services, TSink sink, QWidget* parent)
    : QWidget(parent, Qt::Tool), FServices(services), FSink(std::move(sink)) {
    setWindowTitle(tr("Log-Wiedergabe"));
    FFile = new QLabel(tr("Kein Log geladen"));
    FInfo = new QLabel;
    FOeffnenBtn = new QPushButton(services.ButtonImage(5), tr("Öffnen..."));
    FPlayBtn = new QPushButton(tr("Abspielen"));
    FStopBtn = new QPushButton(tr("Stopp"));
    FStopBtn->setToolTip(tr("Beendet die Wiedergabe; \"Abspielen\" beginnt wieder am Anfang des Logs."));
    FSpeedBox = new QComboBox;
    FSpeedBox->addItem(QStringLiteral("× 1"), int(TLogPlayback::Normal));
    FSpeedBox->addItem(QStringLiteral("× 10"), int(TLogPlayback::Fast));
    FSpeedBox->addItem(tr("So schnell wie möglich"), int(TLogPlayback::Fastest));
    FProgress = new QProgressBar;
    FProgress->setRange(0, ProgressSteps);
    FProgress->setTextVisible(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(FFile, 0, 0, 1, 4);
    grid->addWidget(FOeffnenBtn, 1, 0);
    grid->addWidget(FPlayBtn, 1, 1);
    grid->addWidget(FStopBtn, 1, 2);
    grid->addWidget(FSpeedBox, 1, 3);
    grid->addWidget(FProgress, 2, 0, 1, 4);
    grid->addWidget(FInfo, 3, 0, 1, 4);
    setMinimumWidth(380);

    FTick = new QTimer(this);
    connect(FTick, &QTimer::timeout, this, &TWiedergabeForm::Tick);
    connect(FOeffnenBtn, &QPushButton::clicked, this, &TWiedergabeForm::OeffnenBtnClick);
    connect(FPlayBtn, &QPushButton::clicked, this, [this] { FPlayback.Playing() ? Pause() : Play(); });
    connect(FStopBtn, &QPushButton::clicked, this, &TWiedergabeForm::Stop);
    connect(FSpeedBox, &QComboBox::activated, this,
            [this](int index) { SetSpeed(TLogPlayback::TSpeed(FSpeedBox->itemData(index).toInt())); });
    FClock.start();
    UpdateControls();
    UpdateProgress();
}

TWiedergabeForm::~TWiedergabeForm() {
    if (FLoader) {
        FCancel = true;
        FLoader->wait();
        delete FLoader;
    }
}

void TWiedergabeForm::OeffnenBtnClick() {
    if (FLoader)
        return;
    TFileDialogRequest request;
    request.Title = tr("Log abspielen");
    request.Filter = tr("CAN-Logs (*.log *.csv *.asc *.blf *.trc *.pcap *.pcapng);;candump-Log (*.log);;"
                        "CAN-Log (*.csv);;ASC-Log (*.asc);;BLF-Log (*.blf);;TRC-Log (*.trc);;"
                        "Mitschnitt (*.pcap *.pcapng);;Alle Dateien (*.*)");
    request.FileName = FFileName;
    const QString path = FServices.Dialogs().GetOpenFileName(this, request);
    if (!path.isEmpty())
        LoadLog(path);
}

void TWiedergabeForm::LoadLog(const QString& path) {
    if (FLoader)
        return;
    Pause();
    FLoadingPath = path;
    FCancel = false;
    FDone = 0;
    FTotal = 0;
    FLoader = QThread::create([this, path] {
        FLoaded = ReadTrafficLog(path, [this](int64_t done, int64_t total) {
            FDone = done;
            FTotal = total;
            return !FCancel.load();
        });
    });
    connect(FLoader, &QThread::finished, this, &TWiedergabeForm::FinishLoading);

    FLoadingDialog = new QProgressDialog(tr("Log wird gelesen: %1").arg(QFileInfo(path).fileName()),
                                         tr("Abbrechen"), 0, ProgressSteps, this);
    FLoadingDialog->setWindowModality(Qt::WindowModal);
    FLoadingDialog->setMinimumDuration(300);
    FLoadingDialog->setAutoClose(false);
    FLoadingDialog->setAutoReset(false);
    connect(FLoadingDialog, &QProgressDialog::canceled, this, [this] { FCancel = true; });
    FLoadingPoll = new QTimer(this);
    connect(FLoadingPoll, &QTimer::timeout, this, [this] {
        const int64_t total = FTotal;
        if (FLoadingDialog && total > 0)
            FLoadingDialog->setValue(int(FDone * ProgressSteps / total));
    });
    FLoadingPoll->start(100);
    UpdateControls();
    FLoader->start();
}

void TWiedergabeForm::FinishLoading() {
    FLoader->wait();
    FLoader->deleteLater();
    FLoader = nullptr;
    delete FLoadingPoll;
    FLoadingPoll = nullptr;
    // Gone before any message box: a deferred delete would wait for the box's
    // loop to end, and the dialog's own timer would show it over the box.
    delete FLoadingDialog;
    TTrafficLog log = std::move(FLoaded);
    FLoaded = TTrafficLog();
    if (!log.Error.isEmpty()) {
        FServices.Dialogs().ShowError(this, tr("Die Datei \"%1\" konnte nicht gelesen werden: %2")
                                                .arg(QDir::toNativeSeparators(FLoadingPath), log.Error));
    } else if (log.Cancelled) {
        FInfo->setText(tr("Lesen abgebrochen"));
    } else {
        FFileName = FLoadingPath;
        FFile->setText(QFileInfo(FLoadingPath).fileName());
        FFile->setToolTip(QDir::toNativeSeparators(FLoadingPath));
        const QString name = QFileInfo(FLoadingPath).fileName();
        const QString skipped = SkippedText(log);
        const QString frames =
            Counted(qsizetype(log.Frames.Count()), QT_TRANSLATE_NOOP("TWiedergabeForm", "Nachricht"),
                    QT_TRANSLATE_NOOP("TWiedergabeForm", "Nachrichten"));
        FBaseSummary = skipped.isEmpty() ? tr("%1, nichts übersprungen").arg(frames)
                                         : tr("%1, %2 übersprungen").arg(frames, skipped);
        if (!log.Stopped.isEmpty())
            FBaseSummary += QLatin1Char('\n') + log.Stopped;
        if (!skipped.isEmpty())
            FServices.ProtokollAddLine(tr("Log %1: %2 übersprungen").arg(name, skipped));
        if (!log.Stopped.isEmpty())
            FServices.ProtokollAddLine(QStringLiteral("Log %1: %2").arg(name, log.Stopped));
        FPlayback.Load(std::move(log.Frames));
        FLogChannels = std::move(log.Channels);
        FChannelText.clear();
        MapChannels();
        FInfo->setText(FLogSummary);
        Play();
    }
    UpdateControls();
    UpdateProgress();
    emit LoadFinished();
}

void TWiedergabeForm::MapChannels() {
    // Onto the channels as they are configured now: by name, else by number, else channel 1.
    const TChannelTable& table = FServices.Channels();
    const std::vector<TChannelAssignment> assignment = AssignLogChannels(FLogChannels, InterfaceNames(table));
    FPlayback.SetChannelMap(PlaybackMap(assignment));
    const QString text = AssignmentWorthSaying(assignment, table)
                             ? tr("Kanäle: %1").arg(AssignmentText(assignment, table.Names()))
                             : QString();
    FLogSummary = text.isEmpty() ? FBaseSummary : FBaseSummary + QLatin1Char('\n') + text;
    if (text != FChannelText && !text.isEmpty())
        FServices.ProtokollAddLine(QStringLiteral("Log %1: %2").arg(QFileInfo(FFileName).fileName(), text));
    FChannelText = text;
}

void TWiedergabeForm::Play() {
    if (FAdapterConnected || FLoader)
        return;
    MapChannels();
    FPlayback.Play(NowUs());
    if (FPlayback.Playing()) {
        // A cancelled read said so; what plays now is the log loaded before.
        FInfo->setText(FLogSummary);
        FTick->start(FPlayback.Speed() == TLogPlayback::Fastest ? 0 : TimedTickMs);
    }
    UpdateControls();
}

void TWiedergabeForm::Pause() {
    FPlayback.Pause(NowUs());
    FTick->stop();
    UpdateControls();
    UpdateProgress();
}

void TWiedergabeForm::Stop() {
    // At the end the windows have been told already.
    const bool played = FPlayback.Position() > 0 && !FPlayback.AtEnd();
    FPlayback.Pause(NowUs());
    FPlayback.Rewind();
    FTick->stop();
    FInfo->setText(FLogSummary);
    UpdateControls();
    UpdateProgress();
    // The windows say what they could not keep, as at the log's end.
    if (played)
        emit PlaybackEnded();
}

void TWiedergabeForm::SetSpeed(TLogPlayback::TSpeed speed) {
    FPlayback.SetSpeed(speed, NowUs());
    FSpeedBox->setCurrentIndex(FSpeedBox->findData(int(speed)));
    if (FPlayback.Playing())
        FTick->start(speed == TLogPlayback::Fastest ? 0 : TimedTickMs);
}

void TWiedergabeForm::SetAdapterConnected(bool connected) {
    FAdapterConnected = connected;
    if (connected && FPlayback.Playing()) {
        Pause();
        FServices.ProtokollAddLine(tr("Log-Wiedergabe angehalten: Adapter verbunden"));
    }
    UpdateControls();
}

void TWiedergabeForm::Tick() {
    // A receiver's error box runs a modal loop in which this timer fires again.
    if (FInTick)
        return;
    FInTick = true;
    const std::size_t batch = FPlayback.Speed() == TLogPlayback::Fastest ? FastestBatch : TimedBatch;
    const std::span<const TCanFrame> frames = FPlayback.Next(NowUs(), batch);
    if (!frames.empty())
        FSink(frames.data(), int32_t(frames.size()));
    FInTick = false;
    if (!FPlayback.Playing()) {
        FTick->stop();
        UpdateControls();
        UpdateProgress();
        if (FPlayback.AtEnd())
            emit PlaybackEnded();
        return;
    }
    UpdateProgress();
}

void TWiedergabeForm::AddNote(const QString& note) {
    FInfo->setText(FInfo->text() + QLatin1Char('\n') + note);
}

void TWiedergabeForm::UpdateControls() {
    const bool loading = FLoader != nullptr;
    FOeffnenBtn->setEnabled(!loading);
    FPlayBtn->setText(FPlayback.Playing() ? tr("Pause") : tr("Abspielen"));
    FPlayBtn->setEnabled(!loading && FPlayback.FrameCount() > 0 &&
                         (FPlayback.Playing() || !FAdapterConnected));
    // Something to stop: playing, paused part way, or at the end.
    FStopBtn->setEnabled(!loading && (FPlayback.Playing() || FPlayback.Position() > 0));
    FPlayBtn->setToolTip(FAdapterConnected ? tr("Während ein Adapter verbunden ist, wird kein Log "
                                                "abgespielt.")
                                           : QString());
}

void TWiedergabeForm::UpdateProgress() {
    const int64_t duration = FPlayback.DurationUs();
    const int64_t position = FPlayback.PositionUs();
    int value = 0;
    if (duration > 0)
        value = int(position * ProgressSteps / duration);
    else if (FPlayback.FrameCount() > 0)
        value = int(FPlayback.Position() * ProgressSteps / FPlayback.FrameCount());
    FProgress->setValue(value);
    FProgress->setFormat(QStringLiteral("%1 s / %2 s").arg(Seconds(position), Seconds(duration)));
}
