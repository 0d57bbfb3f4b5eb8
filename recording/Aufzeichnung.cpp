#include "recording/Aufzeichnung.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "displays/FrameGridTimer.h"
#include "filters/FilterEdit.h"
#include "filters/core/FilterVocabulary.h"
#include "signals/core/DatabaseSet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

enum TRotationKind { RotateNever, RotateBySize, RotateByTime };
constexpr double DefaultMb = 100, DefaultMinutes = 10;
constexpr int PollMs = 250;

// "812 kB", "12,3 MB", "1,24 GB": in powers of 1000, as the rotation counts;
// numbers in the application's language, as it shows them elsewhere.
QString Bytes(int64_t n) {
    if (n < 0)
        return TAufzeichnungForm::tr("unbekannt");
    if (n < 1'000'000)
        return QStringLiteral("%1 kB").arg(QLocale().toString(double(n) / 1e3, 'f', 0));
    if (n < 1'000'000'000)
        return QStringLiteral("%1 MB").arg(QLocale().toString(double(n) / 1e6, 'f', 1));
    return QStringLiteral("%1 GB").arg(QLocale().toString(double(n) / 1e9, 'f', 2));
}

QString Duration(int64_t ms) {
    const int64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString Count(uint64_t n) {
    return QLocale().toString(qulonglong(n));
}

} // namespace

TAufzeichnungForm::TAufzeichnungForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, tr("Aufzeichnung"), parent), FRecorder(std::make_unique<TRecorder>()) {
    auto* body = new QWidget;
    auto* grid = new QGridLayout;
    int row = 0;
    FFile = new QLineEdit;
    FFile->setPlaceholderText(tr("Datei: .blf, .asc, .log, .trc oder .pcap"));
    FWaehlenBtn = new QPushButton(tr("Wählen..."));
    grid->addWidget(new QLabel(tr("Datei:")), row, 0);
    grid->addWidget(FFile, row, 1, 1, 2);
    grid->addWidget(FWaehlenBtn, row++, 3);

    FChannelGrid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Kanäle:")), row, 0, Qt::AlignTop);
    grid->addLayout(FChannelGrid, row++, 1, 1, 3);

    FFilter = new TFilterEdit;
    FFilter->setPlaceholderText(tr("alle Nachrichten (z. B. 100-1FF, !7DF)"));
    FFilterError = new QLabel;
    FFilterError->setStyleSheet(QStringLiteral("color: #b00000"));
    FFilterError->setWordWrap(true);
    FFilterError->hide();
    grid->addWidget(new QLabel(tr("Filter:")), row, 0);
    grid->addWidget(FFilter, row++, 1, 1, 3);
    grid->addWidget(FFilterError, row++, 1, 1, 3);

    FRotation = new QComboBox;
    FRotation->addItem(tr("nie"), RotateNever);
    FRotation->addItem(tr("nach Größe (MB)"), RotateBySize);
    FRotation->addItem(tr("nach Zeit (Minuten)"), RotateByTime);
    FRotationValue = new QDoubleSpinBox;
    FRotationValue->setRange(0.1, 1e6);
    FRotationValue->setDecimals(1);
    FRotationValue->setValue(DefaultMb);
    grid->addWidget(new QLabel(tr("Neue Datei:")), row, 0);
    grid->addWidget(FRotation, row, 1);
    grid->addWidget(FRotationValue, row++, 2);
    FKeepOn = new QCheckBox(tr("Nur die neuesten"));
    FKeep = new QSpinBox;
    FKeep->setRange(1, 1'000'000);
    FKeep->setValue(10);
    grid->addWidget(FKeepOn, row, 1);
    grid->addWidget(FKeep, row, 2);
    grid->addWidget(new QLabel(tr("Dateien behalten")), row++, 3);
    FWithConnection = new QCheckBox(tr("Mit der Verbindung starten und beenden"));
    grid->addWidget(FWithConnection, row++, 1, 1, 3);

    FStartBtn = new QPushButton(tr("Start"));
    FStoppBtn = new QPushButton(tr("Stopp"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FStartBtn);
    buttons->addWidget(FStoppBtn);
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 4);

    FState = new QLabel;
    FState->setWordWrap(true);
    FFileShown = new QLabel;
    FFileShown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FSize = new QLabel;
    FWritten = new QLabel;
    FNotRecorded = new QLabel;
    FFree = new QLabel;
    FElapsed = new QLabel;
    auto* figures = new QFormLayout;
    figures->addRow(tr("Zustand:"), FState);
    figures->addRow(tr("Datei:"), FFileShown);
    figures->addRow(tr("Größe:"), FSize);
    figures->addRow(tr("Geschrieben:"), FWritten);
    figures->addRow(tr("Nicht aufgezeichnet:"), FNotRecorded);
    figures->addRow(tr("Frei auf dem Datenträger:"), FFree);
    figures->addRow(tr("Dauer:"), FElapsed);
    auto* layout = new QVBoxLayout(body);
    layout->addLayout(grid);
    layout->addLayout(figures);
    layout->addStretch();
    setWidget(body);

    FPoll = new TFrameGridTimer(this);
    FPoll->setInterval(PollMs);
    connect(FPoll, &TFrameGridTimer::timeout, this, &TAufzeichnungForm::ShowStatus);
    connect(FWaehlenBtn, &QPushButton::clicked, this, &TAufzeichnungForm::WaehlenBtnClick);
    connect(FStartBtn, &QPushButton::clicked, this, [this] { StartRecording(); });
    connect(FStoppBtn, &QPushButton::clicked, this, &TAufzeichnungForm::StopRecording);
    connect(FRotation, &QComboBox::activated, this, [this](int index) {
        FRotationValue->setValue(index == RotateByTime ? DefaultMinutes : DefaultMb);
        UpdateControls();
    });
    connect(FKeepOn, &QCheckBox::toggled, this, &TAufzeichnungForm::UpdateControls);
    connect(FFilter, &QLineEdit::textChanged, this, [this] {
        FFilter->SetFaulty(false);
        FFilterError->hide();
    });
    // From the recording's thread, queued to this one.
    connect(FRecorder.get(), &TRecorder::NotRecordedBegan, this, &TAufzeichnungForm::NotRecordedBegan);
    connect(FRecorder.get(), &TRecorder::StoppedByError, this, &TAufzeichnungForm::StoppedByError);

    BuildChannelBoxes({});
    DatabasesChanged();
    UpdateControls();
    ShowStatus();
    resize(sizeHint().expandedTo(QSize(520, 0)));
}

TAufzeichnungForm::~TAufzeichnungForm() {
    // The files are finished here also when the application closes.
    if (FPoll->isActive())
        Services().SetFrameTap(nullptr);
    FRecorder->Stop();
}

void TAufzeichnungForm::closeEvent(QCloseEvent* event) {
    if (Recording())
        StopRecording();
    TChildForm::closeEvent(event);
}

void TAufzeichnungForm::BuildChannelBoxes(const QStringList& chosen) {
    for (QCheckBox* box : FChannelBoxes)
        delete box;
    FChannelBoxes.clear();
    const TChannelTable& table = Services().Channels();
    for (int c = 0; c < table.Count(); ++c) {
        auto* box = new QCheckBox(table.At(c).Name);
        box->setChecked(chosen.isEmpty() || chosen.contains(table.At(c).Name, Qt::CaseInsensitive));
        FChannelGrid->addWidget(box, c / 4, c % 4);
        FChannelBoxes.push_back(box);
    }
    UpdateControls();
}

TRecordSettings TAufzeichnungForm::Settings() const {
    TRecordSettings s;
    s.Path = FFile->text().trimmed();
    bool all = true;
    for (QCheckBox* box : FChannelBoxes) {
        all = all && box->isChecked();
        if (box->isChecked())
            s.Channels << box->text();
    }
    if (all)
        s.Channels.clear();
    else if (s.Channels.isEmpty())
        s.Channels << QString(); // none chosen: a name no channel has
    s.Filter = FFilter->text().trimmed();
    const int kind = FRotation->currentData().toInt();
    if (kind == RotateBySize)
        s.RotateMb = FRotationValue->value();
    else if (kind == RotateByTime)
        s.RotateMinutes = FRotationValue->value();
    s.Keep = kind != RotateNever && FKeepOn->isChecked() ? FKeep->value() : 0;
    s.WithConnection = FWithConnection->isChecked();
    return s;
}

void TAufzeichnungForm::ApplySettings(const TRecordSettings& s) {
    FFile->setText(s.Path);
    BuildChannelBoxes(s.Channels);
    FFilter->setText(s.Filter);
    const int kind = s.RotateMb > 0 ? RotateBySize : s.RotateMinutes > 0 ? RotateByTime : RotateNever;
    FRotation->setCurrentIndex(FRotation->findData(kind));
    FRotationValue->setValue(kind == RotateBySize   ? s.RotateMb
                             : kind == RotateByTime ? s.RotateMinutes
                                                    : DefaultMb);
    FKeepOn->setChecked(s.Keep > 0);
    if (s.Keep > 0)
        FKeep->setValue(s.Keep);
    FWithConnection->setChecked(s.WithConnection);
    UpdateControls();
}

void TAufzeichnungForm::SaveState(QStringList& lines) {
    TRecordSettings s = Settings();
    if (s.Channels == QStringList{QString()})
        s.Channels.clear(); // none ticked comes back as all
    s.Save(lines);
}

bool TAufzeichnungForm::LoadState(const QStringList& lines) {
    ApplySettings(TRecordSettings::Load(lines));
    // A window that records with the connection begins when it is there.
    ConnectionChanged();
    return true;
}

void TAufzeichnungForm::ChannelsChanged() {
    if (!Recording())
        BuildChannelBoxes(Settings().Channels);
    DatabasesChanged(); // the channels' names in the filter's vocabulary
}

void TAufzeichnungForm::DatabasesChanged() {
    FFilter->SetVocabulary(FilterVocabulary(&Services().Databases(), Services().Channels().Names()));
}

void TAufzeichnungForm::ConnectionBeginning() {
    // The tap goes in before the adapters start, so the recording has the
    // connection's first frames; the file opens once the connection stands.
    if (!FWithConnection->isChecked() || Recording())
        return;
    FRecorder->Prepare();
    Services().SetFrameTap(FRecorder->Buffer());
    FReadyForConnection = true;
}

void TAufzeichnungForm::ConnectionChanged() {
    if (FWithConnection->isChecked()) {
        // Any channel's adapter brings frames: the recording runs while one is there.
        bool connected = false;
        for (int c = 0; c < Services().Channels().Count() && !connected; ++c)
            connected = Services().ChannelSendReadiness(c) != TSendReadiness::NotConnected;
        if (connected && !Recording()) {
            if (StartRecording())
                FStartedByConnection = true;
        } else if (!connected && Recording() && FStartedByConnection) {
            StopRecording();
        }
    }
    // A connection that did not come, or a recording that could not start.
    if (std::exchange(FReadyForConnection, false) && !Recording())
        Services().SetFrameTap(nullptr);
}

void TAufzeichnungForm::WaehlenBtnClick() {
    TFileDialogRequest request;
    request.Title = tr("Aufzeichnen in");
    request.Filter =
        tr("BLF-Dateien (*.blf);;ASC-Dateien (*.asc);;candump-Logs (*.log);;TRC-Dateien (*.trc);;"
           "pcap-Mitschnitte (*.pcap)");
    request.DefaultSuffix = QStringLiteral("blf");
    request.FileName = FFile->text();
    const QString path = Services().Dialogs().GetSaveFileName(this, request);
    if (!path.isEmpty())
        FFile->setText(path);
}

bool TAufzeichnungForm::StartRecording() {
    if (Recording())
        return true;
    const TRecordSettings s = Settings();
    QString problem;
    if (s.Path.isEmpty())
        problem = tr("Für die Aufzeichnung ist keine Datei gewählt.");
    else if (!IsRecordingFormat(s.Path))
        problem = tr("Aufgezeichnet wird in .blf, .asc, .log, .trc oder .pcap: \"%1\" hat keine dieser "
                     "Endungen.")
                      .arg(QFileInfo(s.Path).fileName());
    else if (QFileInfo(s.Path).suffix().compare(QLatin1String("pcap"), Qt::CaseInsensitive) == 0 &&
             RecordedChannels() != 1)
        problem = tr("Ein pcap-Mitschnitt hält einen Kanal: für mehrere Kanäle .blf, .asc, .log oder .trc "
                     "wählen.");
    if (!problem.isEmpty()) {
        Services().Dialogs().ShowError(this, problem);
        return false;
    }
    TFilterError filterError;
    TRecordOptions options = s.Options(
        Services().Channels(), std::make_shared<const TDatabaseSet>(Services().Databases()), filterError);
    if (!filterError.Ok()) {
        FFilter->SetFaulty(true);
        FFilterError->setText(filterError.ToString());
        FFilterError->show();
        return false;
    }
    options.KeepBuffered = FReadyForConnection;
    QString error;
    if (!FRecorder->Start(std::move(options), error)) {
        Services().ProtokollAddError(tr("Aufzeichnung: %1").arg(error));
        Services().Dialogs().ShowError(this, error);
        ShowStatus();
        return false;
    }
    Services().SetFrameTap(FRecorder->Buffer());
    FStartedByConnection = false;
    Services().ProtokollAddLine(tr("Aufzeichnung gestartet: %1").arg(FRecorder->Status().File));
    FPoll->start();
    UpdateControls();
    ShowStatus();
    return true;
}

void TAufzeichnungForm::StopRecording() {
    if (!FPoll->isActive()) // none under way
        return;
    Services().SetFrameTap(nullptr);
    Stopped(FRecorder->Stop());
}

void TAufzeichnungForm::Stopped(const QString& why) {
    FPoll->stop();
    FStartedByConnection = false;
    const TRecordStatus s = FRecorder->Status();
    const QString summary =
        tr("Aufzeichnung beendet: %1 Nachrichten in %2, %3 nicht aufgezeichnet")
            .arg(Count(s.Written))
            .arg(s.Files == 1 ? QFileInfo(s.File).fileName() : tr("%1 Dateien").arg(s.Files))
            .arg(Count(s.NotRecorded));
    if (why.isEmpty() && s.NotRecorded == 0)
        Services().ProtokollAddLine(summary);
    else
        Services().ProtokollAddWarning(summary);
    UpdateControls();
    ShowStatus();
}

void TAufzeichnungForm::NotRecordedBegan(quint64 total) {
    Services().ProtokollShowWarning(tr("Aufzeichnung: Nachrichten gehen verloren (%1 nicht aufgezeichnet), "
                                       "der Datenträger kommt nicht mit")
                                        .arg(Count(total)));
    ShowStatus();
}

void TAufzeichnungForm::StoppedByError(const QString& message) {
    // The recording has ended by itself; the frames stop coming.
    Services().SetFrameTap(nullptr);
    FRecorder->Stop();
    Services().ProtokollShowWarning(message);
    Stopped(message);
    Services().Dialogs().ShowError(this, message);
}

int TAufzeichnungForm::RecordedChannels() const {
    return int(std::count_if(FChannelBoxes.begin(), FChannelBoxes.end(),
                             [](const QCheckBox* box) { return box->isChecked(); }));
}

void TAufzeichnungForm::UpdateControls() {
    const bool running = Recording();
    for (QWidget* w :
         std::initializer_list<QWidget*>{FFile, FWaehlenBtn, FFilter, FRotation, FWithConnection})
        w->setEnabled(!running);
    for (QCheckBox* box : FChannelBoxes)
        box->setEnabled(!running);
    const bool rotating = FRotation->currentData().toInt() != RotateNever;
    FRotationValue->setEnabled(!running && rotating);
    FKeepOn->setEnabled(!running && rotating);
    FKeep->setEnabled(!running && rotating && FKeepOn->isChecked());
    FStartBtn->setEnabled(!running);
    FStoppBtn->setEnabled(running);
}

void TAufzeichnungForm::ShowStatus() {
    const TRecordStatus s = FRecorder->Status();
    if (s.Running)
        FState->setText(tr("Läuft"));
    else if (!s.Error.isEmpty())
        FState->setText(s.Error);
    else
        FState->setText(s.Files > 0 ? tr("Beendet") : tr("Bereit"));
    const bool any = s.Running || s.Files > 0;
    FFileShown->setText(any ? (s.Files > 1 ? tr("%1 (Datei %2)").arg(s.File).arg(s.Files) : s.File)
                            : QString());
    FSize->setText(any ? Bytes(s.FileBytes) : QString());
    FWritten->setText(any ? Count(s.Written) : QString());
    FNotRecorded->setText(any ? Count(s.NotRecorded) : QString());
    FNotRecorded->setStyleSheet(s.NotRecorded > 0 ? QStringLiteral("color: #b00000; font-weight: bold")
                                                  : QString());
    FFree->setText(any ? Bytes(s.FreeBytes) : QString());
    FElapsed->setText(any ? Duration(s.ElapsedMs) : QString());
}
