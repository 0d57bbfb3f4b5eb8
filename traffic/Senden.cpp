#include "traffic/Senden.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "traffic/SendGrid.h"
#include "traffic/core/TimerThread.h"
#include "traffic/core/TrafficCsv.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* const CsvFilter = "CAN-Log (*.csv);;Alle Dateien (*.*)";
}

TSendenForm::TSendenForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, QStringLiteral("Senden"), parent) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* kopfPanel = new QWidget;
    kopfPanel->setFixedHeight(46);
    auto* kopf = new QHBoxLayout(kopfPanel);
    kopf->setContentsMargins(4, 2, 4, 2);
    auto button = [&](TButtonPicture picture, const char* caption, void (TSendenForm::*slot)()) {
        auto* b = new QPushButton(services.ButtonImage(picture), QString::fromUtf8(caption));
        connect(b, &QPushButton::clicked, this, slot);
        kopf->addWidget(b);
        return b;
    };
    button(BtnAdd, "Hinzufügen", &TSendenForm::HinzufuegenBtnClick);
    button(BtnRemove, "Entfernen", &TSendenForm::EntfernenBtnClick);
    button(BtnCancel, "Liste Leeren", &TSendenForm::ListeLeeren);
    button(BtnLoad, "Laden", &TSendenForm::LadenBtnClick);
    button(BtnSave, "Speichern", &TSendenForm::SpeichernBtnClick);
    FGeneralChecker = new QCheckBox(QStringLiteral("General Auto Aktiv"));
    FGeneralChecker->setToolTip(QStringLiteral("Aktiviert die Autosenden Funktion."));
    kopf->addWidget(FGeneralChecker);
    kopf->addStretch();
    layout->addWidget(kopfPanel);

    FGrid = new TSendGrid;
    FModel = new TSendListModel(FRows, services, this);
    FDelegate = new TSendCellDelegate(FRows, services, FGrid->GedrueckteZeile, this);
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(FDelegate);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setFrameShape(QFrame::NoFrame);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FGrid->HasRows = [this] { return !FRows.empty(); };
    FGrid->SendRequested = [this](int row) { NachrichtSenden(static_cast<std::size_t>(row)); };
    FGrid->ToggleRequested = [this](int row, int column) { Toggle(row, column); };
    FGrid->setToolTip(
        QStringList{QStringLiteral("ID - Idenifier"), QStringLiteral("DLC - Länge der CAN-Nachricht"),
                    QStringLiteral("Dx - Daten der Nachricht"), QStringLiteral("Rem - Remote"),
                    QStringLiteral("Auto - Schaltet das automatische Senden der Nachricht ein bzw. aus"),
                    QStringLiteral("Intrv - Interval, indem die Nachricht wiederholt gesendet wird"),
                    QStringLiteral("Senden - Nachricht sofort senden")}
            .join(QLatin1Char('\n')));
    layout->addWidget(FGrid);
    setWidget(content);
    // The design minimum, or wider where the head row's captions need it.
    setMinimumSize(QSize(570, 160).expandedTo(minimumSizeHint()));
    resize(720, 260);

    HinzufuegenBtnClick();
    FGrid->setColumnWidth(SendColId, 80);
    FGrid->setColumnWidth(SendColDlc, 27);
    DatenSpaltenAnpassen();
    FGrid->setColumnWidth(SendColRem, 30);
    FGrid->setColumnWidth(SendColAuto, 30);
    FGrid->setColumnWidth(SendColInterval, 56);
    FGrid->setColumnWidth(SendColSenden, 56);
    FGrid->setCurrentIndex(FModel->index(0, 0));

    FTimerThread = std::make_unique<TTimerThread>(services.TransmitPort());
    // Every change of a row reaches the model: each one goes to the thread.
    connect(FModel, &QAbstractItemModel::dataChanged, this, &TSendenForm::PublishRows);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TSendenForm::PublishRows);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TSendenForm::PublishRows);
    connect(FGeneralChecker, &QCheckBox::toggled, this, &TSendenForm::PublishRows);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &TSendenForm::CollectSent);
    refresh->start(SentRefreshMs);
    PublishRows();
}

TSendenForm::~TSendenForm() {
    FTimerThread->Stop();
    CollectSent(); // the last sends still count
    FTimerThread.reset();
}

void TSendenForm::PublishRows() {
    if (!FTimerThread)
        return;
    // Rows appended or dropped by direct access get or lose keys at the end.
    while (FRowKeys.size() < FRows.size())
        FRowKeys.push_back(FNextKey++);
    FRowKeys.resize(FRows.size());
    const bool general = FGeneralChecker->isChecked();
    const TIdFormat idFormat = Services().DisplaySettings().IdFormat();
    std::vector<TAutoSendRow> rows(FRows.size());
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        TAutoSendRow& r = rows[i];
        r.Key = FRowKeys[i];
        r.Index = uint32_t(i);
        r.Msg = BuildSendMessage(FRows[i], idFormat);
        r.IntervalMs = FRows[i].Interval;
        r.Active = general && (FRows[i].Flags & SendFlagAuto);
    }
    FTimerThread->SetRows(std::move(rows));
}

void TSendenForm::CollectSent() {
    if (!FTimerThread)
        return;
    FSentIndices.clear();
    const uint64_t sent = FTimerThread->TakeSent(FSentIndices);
    for (uint32_t index : FSentIndices)
        Services().ProtokollAddLine(QStringLiteral("Senden Nr.: %1").arg(index));
    if (sent)
        Services().AddTxCount(uint32_t(sent));
}

void TSendenForm::NachrichtSenden(std::size_t index) {
    if (index >= FRows.size())
        return;
    TCanMsg msg = BuildSendMessage(FRows[index], Services().DisplaySettings().IdFormat());
    Services().SendMessages(0, &msg, 1);
    Services().ProtokollAddLine(QStringLiteral("Senden Nr.: %1").arg(index));
    Services().IncrementTxCount();
}

void TSendenForm::Toggle(int row, int column) {
    if (row < 0 || static_cast<std::size_t>(row) >= FRows.size())
        return;
    if (column == SendColRem)
        ToggleRem(FRows[row]);
    else if (column == SendColAuto)
        ToggleAuto(FRows[row]);
    FModel->RowChanged(row);
}

void TSendenForm::HinzufuegenBtnClick() {
    if (FRows.empty()) {
        // The blank row of an emptied list becomes the new row.
        FModel->BeginReset();
        FRows.emplace_back();
        FModel->EndReset();
        return;
    }
    FRows.emplace_back();
    const int row = static_cast<int>(FRows.size()) - 1;
    FModel->RowsAppended(row, row);
}

void TSendenForm::EntfernenBtnClick() {
    const int row = FGrid->currentIndex().row();
    if (row < 0 || static_cast<std::size_t>(row) >= FRows.size())
        return;
    const int column = FGrid->currentIndex().column();
    FModel->BeginReset();
    FRows.erase(FRows.begin() + row);
    if (std::size_t(row) < FRowKeys.size())
        FRowKeys.erase(FRowKeys.begin() + row);
    if (FRows.empty())
        FRows.emplace_back();
    FModel->EndReset();
    FGrid->setCurrentIndex(FModel->index(std::min(row, static_cast<int>(FRows.size()) - 1), column));
}

void TSendenForm::ListeLeeren() {
    FModel->BeginReset();
    FRows.clear();
    FRowKeys.clear();
    FModel->EndReset();
}

void TSendenForm::RowsReplaced() {
    FModel->BeginReset();
    FModel->EndReset();
    FGrid->setCurrentIndex(FModel->index(0, 0));
}

void TSendenForm::DisplaySettingsChanged() {
    PublishRows(); // the identifier format decides extended frames
    DatenSpaltenAnpassen();
    FGrid->viewport()->update();
}

void TSendenForm::DatenSpaltenAnpassen() {
    const bool binary = Services().DisplaySettings().DataDisplayMode == TDataDisplayMode::Binary;
    const int width =
        FGrid->fontMetrics().horizontalAdvance(binary ? QStringLiteral("000000000") : QStringLiteral("$@@"));
    if (FGrid->columnWidth(SendColD0) == width) {
        FGrid->viewport()->update();
        return;
    }
    for (int c = SendColD0; c <= SendColD7; ++c)
        FGrid->setColumnWidth(c, width);
}

void TSendenForm::SpeichernBtnClick() {
    TUserDialogs& dialogs = Services().Dialogs();
    if (FRows.empty()) {
        dialogs.ShowError(this, QStringLiteral("Keine Daten zum Speichern!"));
        return;
    }
    const QString path =
        dialogs.GetSaveFileName(this, {QStringLiteral("CAN-Sendeliste speichern"), QLatin1String(CsvFilter),
                                       QStringLiteral("csv"), Services().LastSendListFile()});
    if (path.isEmpty())
        return;
    Services().LastSendListFile() = path;
    const QString error = WriteCsvFile(path, SendListHeader, FRows.size(),
                                       [this](std::size_t i) { return SendListLine(FRows[i]); });
    if (!error.isEmpty())
        dialogs.ShowError(this, error);
}

void TSendenForm::LadenBtnClick() {
    TUserDialogs& dialogs = Services().Dialogs();
    // The shared open dialog starts from the send list's own last name.
    Services().OpenDialogFileName() = Services().LastSendListFile();
    const QString path = GetSharedOpenFileName(
        Services(), this,
        {QStringLiteral("CAN-Sendeliste laden"), QLatin1String(CsvFilter), QStringLiteral("csv"), QString()});
    if (path.isEmpty())
        return;
    Services().LastSendListFile() = path;
    TSendListLoad load = ReadSendListFile(path);
    FModel->BeginReset();
    FRows = std::move(load.Rows);
    FRowKeys.clear();
    FModel->EndReset();
    RowsReplaced();
    if (!load.Error.isEmpty())
        dialogs.ShowError(this, load.Error);
}
