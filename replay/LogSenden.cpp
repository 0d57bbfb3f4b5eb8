#include "replay/LogSenden.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/LogChannelNames.h"
#include "app/core/StateLines.h"
#include "filters/FilterEdit.h"
#include "filters/core/FilterVocabulary.h"
#include "logfiles/core/ChannelAssignment.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
constexpr int PollMs = 50;
constexpr int ProgressSteps = 1000;
constexpr double MaxSeconds = 1e7; // far beyond any log's span

QString Number(uint64_t n) {
    return QLocale().toString(qulonglong(n));
}

QString Seconds(int64_t us) {
    return QLocale().toString(double(us) / 1e6, 'f', 3);
}

// Locale-independent in the settings file.
QString StateNumber(double value) {
    return QString::number(value, 'g', 10);
}

double ReadStateDouble(const QStringList& lines, const QString& name, double defaultValue) {
    bool ok = false;
    const double v = ReadStateString(lines, name, QString()).toDouble(&ok);
    return ok ? v : defaultValue;
}
} // namespace

TLogSendenForm::TLogSendenForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, tr("Log senden"), parent),
      FEngine(std::make_unique<TReplayEngine>(services.TransmitPort())) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);

    auto* fileRow = new QHBoxLayout;
    FFile = new QLineEdit;
    FFile->setReadOnly(true);
    FFile->setPlaceholderText(tr("Kein Log gewählt"));
    FOeffnenBtn = new QPushButton(services.ButtonImage(5), tr("Öffnen..."));
    fileRow->addWidget(new QLabel(tr("Log:")));
    fileRow->addWidget(FFile, 1);
    fileRow->addWidget(FOeffnenBtn);
    layout->addLayout(fileRow);

    auto* mapBox = new QGroupBox(tr("Kanäle"));
    FMapGrid = new QGridLayout(mapBox);
    FMapNote = new QLabel;
    FMapNote->setWordWrap(true);
    layout->addWidget(mapBox);

    auto* options = new QGridLayout;
    FSpeed = new QDoubleSpinBox;
    FSpeed->setRange(TReplaySchedule::MinSpeed, TReplaySchedule::MaxSpeed);
    FSpeed->setDecimals(1);
    FSpeed->setSingleStep(0.1);
    FSpeed->setValue(1.0);
    FSpeed->setPrefix(tr("× "));
    FFastest = new QCheckBox(tr("so schnell wie möglich"));
    FFastest->setToolTip(tr("So schnell, wie der Adapter die Frames annimmt"));
    options->addWidget(new QLabel(tr("Tempo:")), 0, 0);
    options->addWidget(FSpeed, 0, 1);
    options->addWidget(FFastest, 0, 2, 1, 2);

    FRounds = new QSpinBox;
    FRounds->setRange(1, 1000000);
    FEndless = new QCheckBox(tr("endlos"));
    options->addWidget(new QLabel(tr("Durchläufe:")), 1, 0);
    options->addWidget(FRounds, 1, 1);
    options->addWidget(FEndless, 1, 2, 1, 2);

    FFrom = new QDoubleSpinBox;
    FFrom->setRange(0, MaxSeconds);
    FFrom->setDecimals(3);
    FFrom->setSuffix(tr(" s"));
    FFrom->setSpecialValueText(tr("Anfang"));
    FTo = new QDoubleSpinBox;
    FTo->setRange(0, MaxSeconds);
    FTo->setDecimals(3);
    FTo->setSuffix(tr(" s"));
    FTo->setSpecialValueText(tr("Ende"));
    FFrom->setToolTip(tr("Zeit nach dem ersten Frame des Logs"));
    FTo->setToolTip(tr("Zeit nach dem ersten Frame des Logs; Frames ab dieser Zeit werden nicht gesendet"));
    options->addWidget(new QLabel(tr("Von:")), 2, 0);
    options->addWidget(FFrom, 2, 1);
    options->addWidget(new QLabel(tr("Bis:")), 2, 2);
    options->addWidget(FTo, 2, 3);

    FFilter = new TFilterEdit;
    FFilter->setPlaceholderText(tr("alle Frames (z. B. 100-1FF, !7DF, msg:Motor*)"));
    FFilterError = new QLabel;
    FFilterError->setWordWrap(true);
    FFilterError->hide();
    options->addWidget(new QLabel(tr("Filter:")), 3, 0);
    options->addWidget(FFilter, 3, 1, 1, 3);
    options->addWidget(FFilterError, 4, 1, 1, 3);
    options->setColumnStretch(1, 1);
    options->setColumnStretch(3, 1);
    layout->addLayout(options);

    FShowSent = new QCheckBox(tr("Gesendete Frames in den Empfangslisten zeigen"));
    FShowSent->setChecked(true);
    layout->addWidget(FShowSent);

    auto* buttons = new QHBoxLayout;
    FSendenBtn = new QPushButton(tr("Senden"));
    FPauseBtn = new QPushButton(tr("Pause"));
    FStoppBtn = new QPushButton(tr("Stopp"));
    buttons->addWidget(FSendenBtn);
    buttons->addWidget(FPauseBtn);
    buttons->addWidget(FStoppBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    FProgress = new QProgressBar;
    FProgress->setRange(0, ProgressSteps);
    FState = new QLabel;
    FCounts = new QLabel;
    FCounts->setToolTip(tr("Verspätet: mehr als 1 ms nach ihrer Zeit im Log gesendet"));
    layout->addWidget(FProgress);
    layout->addWidget(FState);
    layout->addWidget(FCounts);
    layout->addStretch(1);
    setWidget(content);

    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, &TLogSendenForm::Poll);
    connect(FOeffnenBtn, &QPushButton::clicked, this, &TLogSendenForm::OeffnenBtnClick);
    connect(FSendenBtn, &QPushButton::clicked, this, &TLogSendenForm::SendenBtnClick);
    connect(FPauseBtn, &QPushButton::clicked, this, &TLogSendenForm::PauseBtnClick);
    connect(FStoppBtn, &QPushButton::clicked, this, &TLogSendenForm::StoppBtnClick);
    const auto speedChanged = [this] {
        FSpeed->setEnabled(!FFastest->isChecked());
        const TReplayState s = FEngine->Progress().State;
        if (s == TReplayState::Running || s == TReplayState::Paused)
            FEngine->SetSpeed(ChosenSpeed());
    };
    connect(FSpeed, &QDoubleSpinBox::valueChanged, this, speedChanged);
    connect(FFastest, &QCheckBox::toggled, this, speedChanged);
    connect(FEndless, &QCheckBox::toggled, this, [this](bool on) { FRounds->setEnabled(!on); });
    connect(FShowSent, &QCheckBox::toggled, this, [this](bool on) { FEngine->SetKeepSent(on); });
    connect(FFilter, &QLineEdit::textChanged, this, [this] {
        FFilterError->hide();
        FFilter->SetFaulty(false);
    });
    DatabasesChanged();
    BuildMapRows();
    ShowProgress(FEngine->Progress());
}

TLogSendenForm::~TLogSendenForm() {
    FEngine->Stop();
}

void TLogSendenForm::closeEvent(QCloseEvent* event) {
    FEngine->Stop();
    Poll(); // the last sends still count
    TChildForm::closeEvent(event);
}

double TLogSendenForm::ChosenSpeed() const {
    return FFastest->isChecked() ? TReplaySchedule::Unpaced : FSpeed->value();
}

void TLogSendenForm::OeffnenBtnClick() {
    TFileDialogRequest request;
    request.Title = tr("Log senden");
    request.Filter = tr("CAN-Logs (*.log *.csv *.asc *.blf);;candump-Log (*.log);;CAN-Log (*.csv);;"
                        "ASC-Log (*.asc);;BLF-Log (*.blf);;Alle Dateien (*.*)");
    request.FileName = FPath;
    const QString path = GetSharedOpenFileName(Services(), this, request);
    if (!path.isEmpty())
        SetLog(path);
}

void TLogSendenForm::SetLog(const QString& path) {
    FPath = path;
    FFile->setText(QFileInfo(path).fileName());
    FFile->setToolTip(path);
    FPreview = PreviewLog(path);
    BuildMapRows();
    if (!FPreview.Error.isEmpty())
        FState->setText(FPreview.Error);
    else if (FPreview.Whole)
        FState->setText(tr("%1 Frames, %2 s").arg(Number(FPreview.Frames), Seconds(FPreview.SpanUs)));
    else
        FState->setText(tr("Bereit"));
    UpdateControls();
}

void TLogSendenForm::BuildMapRows() {
    std::vector<int> chosen;
    for (QComboBox* box : FMapBoxes)
        chosen.push_back(box->currentData().toInt());
    const std::vector<uint8_t> before = [&] {
        std::vector<uint8_t> c;
        for (QLabel* l : FMapLabels)
            c.push_back(uint8_t(l->property("logChannel").toInt()));
        return c;
    }();
    for (QComboBox* box : FMapBoxes)
        delete box;
    for (QLabel* label : FMapLabels)
        delete label;
    FMapBoxes.clear();
    FMapLabels.clear();

    const TChannelTable& channels = Services().Channels();
    const std::vector<TChannelAssignment> defaults =
        AssignLogChannels(FPreview.Channels, InterfaceNames(channels));
    int row = 0;
    for (const TChannelAssignment& assigned : defaults) {
        const uint8_t logChannel = assigned.Log.Index;
        auto* label = new QLabel(tr("Kanal %1 im Log").arg(LogChannelName(assigned.Log)));
        label->setProperty("logChannel", int(logChannel));
        auto* box = new QComboBox;
        for (int c = 0; c < channels.Count(); ++c)
            box->addItem(channels.At(c).Name, c);
        box->addItem(tr("nicht senden"), TChannelMap::None);
        int target = assigned.Channel;
        // A choice made before for this log channel stays where it can.
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] == logChannel && (chosen[i] < channels.Count()))
                target = chosen[i];
        box->setCurrentIndex(std::max(0, box->findData(target)));
        FMapGrid->addWidget(label, row, 0);
        FMapGrid->addWidget(box, row, 1);
        FMapLabels.push_back(label);
        FMapBoxes.push_back(box);
        ++row;
    }
    if (FPath.isEmpty())
        FMapNote->setText(tr("Die Kanäle des Logs zeigen sich, sobald ein Log gewählt ist."));
    else if (FPreview.Channels.empty())
        FMapNote->setText(tr("Das Log enthält keine Frames."));
    else if (!FPreview.Whole)
        FMapNote->setText(tr("Kanäle der ersten %1 Frames; ein später erst auftretender Kanal geht auf den "
                             "Kanal seines Namens oder seiner Nummer, sonst auf %2.")
                              .arg(Number(FPreview.Frames), channels.First().Name));
    else
        FMapNote->setText(QString());
    FMapNote->setVisible(!FMapNote->text().isEmpty());
    FMapGrid->addWidget(FMapNote, row, 0, 1, 2);
}

void TLogSendenForm::SendenBtnClick() {
    if (FPath.isEmpty()) {
        OeffnenBtnClick();
        if (FPath.isEmpty())
            return;
    }
    if (Services().SendReadiness() != TSendReadiness::Ready) {
        FState->setText(Services().SendReadiness() == TSendReadiness::ListenOnly
                            ? tr("Nicht gesendet: der Adapter ist im Lauschmodus")
                            : tr("Nicht gesendet: kein Adapter verbunden"));
        return;
    }
    TReplaySelection selection;
    selection.FromUs = FFrom->value() > 0 ? int64_t(std::llround(FFrom->value() * 1e6)) : -1;
    selection.ToUs = FTo->value() > 0 ? int64_t(std::llround(FTo->value() * 1e6)) : -1;
    if (selection.ToUs >= 0 && selection.ToUs <= std::max<int64_t>(selection.FromUs, 0)) {
        FState->setText(tr("\"Bis\" muss nach \"Von\" liegen."));
        return;
    }
    selection.Rounds = FEndless->isChecked() ? 0 : uint32_t(FRounds->value());
    auto databases = std::make_shared<const TDatabaseSet>(Services().Databases());
    TFilterError error;
    selection.Filter = TFrameFilter::Compile(FFilter->text(), databases.get(), error);
    if (!error.Ok()) {
        FFilter->SetFaulty(true);
        FFilterError->setText(error.ToString());
        FFilterError->show();
        return;
    }
    selection.FilterDatabases = databases;
    const TChannelTable& channels = Services().Channels();
    // A channel the first look did not see goes by its name, else its number
    // (the reader gives numbered names their number), else to the first.
    selection.Map = TChannelMap();
    for (int c = channels.Count(); c < 256; ++c)
        selection.Map.Set(uint8_t(c), 0);
    const QByteArrayList names = InterfaceNames(channels);
    for (int c = 0; c < channels.Count(); ++c)
        selection.NamedMap.emplace_back(names[c], c);
    for (std::size_t i = 0; i < FMapBoxes.size(); ++i) {
        const uint8_t logChannel = uint8_t(FMapLabels[i]->property("logChannel").toInt());
        selection.Map.Set(logChannel, FMapBoxes[i]->currentData().toInt());
        // The choice made wins over a name.
        const QByteArray& seen = FPreview.Channels[i].Name;
        std::erase_if(selection.NamedMap,
                      [&](const auto& n) { return n.first.compare(seen, Qt::CaseInsensitive) == 0; });
    }
    selection.FdChannels.reset();
    for (int c = 0; c < channels.Count(); ++c)
        selection.FdChannels.set(std::size_t(c), channels.At(c).DataKbits > 0);

    FEngine->SetKeepSent(FShowSent->isChecked());
    QString openError;
    if (!FEngine->Start(FPath, std::move(selection), ChosenSpeed(), openError)) {
        Services().Dialogs().ShowError(this, openError);
        return;
    }
    FPausedByConnection = false;
    FShownState = TReplayState::Running;
    FPoll->start(PollMs);
    Poll();
}

void TLogSendenForm::PauseBtnClick() {
    const TReplayState s = FEngine->Progress().State;
    FPausedByConnection = false;
    if (s == TReplayState::Running)
        FEngine->Pause();
    else if (s == TReplayState::Paused)
        FEngine->Resume();
    Poll();
}

void TLogSendenForm::StoppBtnClick() {
    FEngine->Stop();
    Poll();
}

void TLogSendenForm::ConnectionChanged() {
    const TReplayState s = FEngine->Progress().State;
    const bool ready = Services().SendReadiness() == TSendReadiness::Ready;
    // Waits for the adapter as automatic sending does, and goes on where it stood.
    if (!ready && s == TReplayState::Running) {
        FEngine->Pause();
        FPausedByConnection = true;
    } else if (ready && s == TReplayState::Paused && FPausedByConnection) {
        FEngine->Resume();
        FPausedByConnection = false;
    }
    Poll();
}

void TLogSendenForm::ChannelsChanged() {
    BuildMapRows();
}

void TLogSendenForm::DatabasesChanged() {
    FFilter->SetVocabulary(FilterVocabulary(&Services().Databases()));
}

void TLogSendenForm::Poll() {
    const TReplayProgress p = FEngine->Progress();
    const uint64_t sent = FEngine->TakeSent(FSentFrames);
    if (sent > 0)
        Services().AddTxCount(uint32_t(sent));
    if (!FSentFrames.empty())
        Services().ShowSentFrames(FSentFrames.data(), int32_t(FSentFrames.size()));
    FSentFrames.clear();
    const bool ended = p.State == TReplayState::Finished || p.State == TReplayState::Stopped;
    if (ended && FShownState != p.State && FShownState != TReplayState::Idle) {
        FPoll->stop();
        Services().ProtokollAddLine(tr("Log gesendet: %1 Frames, %2 verspätet (%3)")
                                        .arg(Number(p.Sent), Number(p.Late), QFileInfo(FPath).fileName()));
        if (!p.Error.isEmpty())
            Services().ProtokollAddWarning(p.Error);
    }
    FShownState = p.State;
    ShowProgress(p);
    UpdateControls();
}

void TLogSendenForm::ShowProgress(const TReplayProgress& p) {
    // By the log's time where its span is known (the file's bytes are read
    // ahead in blocks), else by bytes.
    const int64_t from = std::llround(FFrom->value() * 1e6);
    const int64_t to = FTo->value() > 0 ? std::llround(FTo->value() * 1e6) : FPreview.SpanUs;
    if (FPreview.Whole && to > from)
        FProgress->setValue(
            int(std::clamp<int64_t>(p.PassUs * ProgressSteps / (to - from), 0, ProgressSteps)));
    else
        FProgress->setValue(p.FileSize > 0 ? int(p.FilePos * ProgressSteps / p.FileSize) : 0);
    if (p.State == TReplayState::Finished && p.Error.isEmpty())
        FProgress->setValue(ProgressSteps);
    QString state;
    switch (p.State) {
    case TReplayState::Idle:
        return;
    case TReplayState::Running:
        state = p.AdapterRefuses ? tr("Läuft: der Adapter nimmt keine Frames an") : tr("Läuft");
        break;
    case TReplayState::Paused:
        state = FPausedByConnection ? tr("Angehalten: kein Adapter verbunden") : tr("Angehalten");
        break;
    case TReplayState::Finished:
        state = p.Error.isEmpty() ? tr("Fertig") : tr("Gesendet bis hierher: %1").arg(p.Error);
        break;
    case TReplayState::Stopped:
        state = tr("Gestoppt");
        break;
    }
    FState->setText(state);
    const uint32_t rounds = FEndless->isChecked() ? 0 : uint32_t(FRounds->value());
    QString counts = tr("Gesendet: %1 · verspätet: %2 · Position %3 s")
                         .arg(Number(p.Sent), Number(p.Late), Seconds(p.PositionUs));
    if (rounds != 1)
        counts += rounds == 0 ? tr(" · Durchlauf %1").arg(p.Round + 1)
                              : tr(" · Durchlauf %1 von %2").arg(p.Round + 1).arg(rounds);
    const uint64_t held = p.Counts.Filtered + p.Counts.Unmapped + p.Counts.NoFd;
    if (held > 0)
        counts += tr(" · nicht gesendet: %1").arg(Number(held));
    FCounts->setText(counts);
}

void TLogSendenForm::UpdateControls() {
    const TReplayState s = FEngine->Progress().State;
    const bool active = s == TReplayState::Running || s == TReplayState::Paused;
    FSendenBtn->setEnabled(!active);
    FPauseBtn->setEnabled(active);
    FPauseBtn->setText(s == TReplayState::Paused ? tr("Weiter") : tr("Pause"));
    FStoppBtn->setEnabled(active);
    FOeffnenBtn->setEnabled(!active);
    for (QWidget* w : std::initializer_list<QWidget*>{FRounds, FEndless, FFrom, FTo, FFilter})
        w->setEnabled(!active);
    FRounds->setEnabled(!active && !FEndless->isChecked());
    for (QComboBox* box : FMapBoxes)
        box->setEnabled(!active);
}

void TLogSendenForm::SaveState(QStringList& lines) {
    lines << QStringLiteral("Log=") + FPath;
    lines << QStringLiteral("Tempo=") + StateNumber(FSpeed->value());
    lines << QStringLiteral("SoSchnellWieMoeglich=%1").arg(FFastest->isChecked() ? 1 : 0);
    lines << QStringLiteral("Durchlaeufe=%1").arg(FRounds->value());
    lines << QStringLiteral("Endlos=%1").arg(FEndless->isChecked() ? 1 : 0);
    lines << QStringLiteral("Von=") + StateNumber(FFrom->value());
    lines << QStringLiteral("Bis=") + StateNumber(FTo->value());
    lines << QStringLiteral("Filter=") + FFilter->text();
    lines << QStringLiteral("GesendeteZeigen=%1").arg(FShowSent->isChecked() ? 1 : 0);
}

bool TLogSendenForm::LoadState(const QStringList& lines) {
    FSpeed->setValue(ReadStateDouble(lines, QStringLiteral("Tempo"), 1.0));
    FFastest->setChecked(ReadStateInt(lines, QStringLiteral("SoSchnellWieMoeglich"), 0) != 0);
    FRounds->setValue(ReadStateInt(lines, QStringLiteral("Durchlaeufe"), 1));
    FEndless->setChecked(ReadStateInt(lines, QStringLiteral("Endlos"), 0) != 0);
    FFrom->setValue(ReadStateDouble(lines, QStringLiteral("Von"), 0));
    FTo->setValue(ReadStateDouble(lines, QStringLiteral("Bis"), 0));
    FFilter->setText(ReadStateString(lines, QStringLiteral("Filter"), QString()));
    FShowSent->setChecked(ReadStateInt(lines, QStringLiteral("GesendeteZeigen"), 1) != 0);
    const QString log = ReadStateString(lines, QStringLiteral("Log"), QString());
    if (!log.isEmpty() && QFileInfo::exists(log))
        SetLog(log);
    return true;
}
