#include "gateway/Gateway.h"

#include "app/MainServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int PollMs = 100;

QString Number(uint64_t n) {
    return QLocale().toString(qulonglong(n));
}

void SetCellText(QTableWidget* table, int row, int column, const QString& text, const QString& tip = {}) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
    if (item->toolTip() != tip)
        item->setToolTip(tip);
}

void FillChannels(QComboBox* box, const QStringList& names, const QString& current) {
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(names);
    // A channel the table no longer has stays shown; the rule says so.
    if (!current.isEmpty() && box->findText(current, Qt::MatchFixedString) < 0)
        box->addItem(current);
    box->setCurrentIndex(std::max(0, box->findText(current, Qt::MatchFixedString)));
}
} // namespace

TGatewayForm::TGatewayForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, tr("Gateway"), parent),
      FEngine(std::make_shared<TGatewayEngine>(services.TransmitPort())) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    FTable = new QTableWidget(0, ColZustand + 1);
    FTable->setHorizontalHeaderLabels({tr("Aktiv"), tr("Von"), tr("Nach"), tr("Filter"), tr("Neue ID"),
                                       tr("Weitergeleitet"), tr("Abgewiesen"), tr("Zustand")});
    FTable->verticalHeader()->setVisible(false);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->horizontalHeader()->setSectionResizeMode(ColFilter, QHeaderView::Stretch);
    FTable->horizontalHeader()->setSectionResizeMode(ColZustand, QHeaderView::Stretch);
    // At least as wide as their captions: the English ones are longer.
    FTable->setColumnWidth(ColAktiv, std::max(44, FTable->horizontalHeader()->sectionSizeHint(ColAktiv)));
    FTable->setColumnWidth(ColNeueId, std::max(80, FTable->horizontalHeader()->sectionSizeHint(ColNeueId)));
    layout->addWidget(FTable);

    auto* buttons = new QHBoxLayout;
    FHinzufuegenBtn = new QPushButton(tr("Hinzufügen"));
    FEntfernenBtn = new QPushButton(tr("Entfernen"));
    buttons->addWidget(FHinzufuegenBtn);
    buttons->addWidget(FEntfernenBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    FState = new QLabel;
    FState->setWordWrap(true);
    layout->addWidget(FState);
    setWidget(content);
    resize(760, 260);

    connect(FHinzufuegenBtn, &QPushButton::clicked, this, &TGatewayForm::HinzufuegenBtnClick);
    connect(FEntfernenBtn, &QPushButton::clicked, this, &TGatewayForm::EntfernenBtnClick);

    FRules = ReadGatewayRules(services.SettingsSection(QLatin1String(GatewaySection)));
    for (std::size_t i = 0; i < FRules.size(); ++i)
        FSlots.push_back(int(i));
    BuildRows();
    Apply(false);
    services.SetForwardTap(FEngine);

    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, &TGatewayForm::Poll);
    FPoll->start(PollMs);
}

TGatewayForm::~TGatewayForm() {
    // No frame reaches the engine once the tap is gone; then its thread ends.
    // The last frames sent stay unshown: the receive lists may be going too.
    Services().SetForwardTap(nullptr);
    FEngine->Stop();
}

void TGatewayForm::BuildRows() {
    FBuilding = true;
    FTable->setRowCount(int(FRules.size()));
    for (int row = 0; row < int(FRules.size()); ++row)
        BuildRow(row);
    FBuilding = false;
}

void TGatewayForm::BuildRow(int row) {
    const TGatewayRule& r = FRules[std::size_t(row)];
    const QStringList names = Services().Channels().Names();

    auto* active = new QCheckBox;
    active->setChecked(r.Active);
    active->setToolTip(tr("Regel aktiv"));
    auto* from = new QComboBox;
    FillChannels(from, names, r.From);
    auto* to = new QComboBox;
    FillChannels(to, names, r.To);
    auto* filter = new QLineEdit(r.Filter);
    filter->setPlaceholderText(tr("alle Frames"));
    filter->setToolTip(tr("Filter wie in der Empfangsliste, z. B. 100-1FF, msg:Motor*, type:fd"));
    auto* id = new QLineEdit(r.NewId ? GatewayIdText(r.Id) : QString());
    id->setPlaceholderText(tr("wie empfangen"));
    id->setToolTip(tr("Neuer Identifier (hex), über 7FF erweitert; leer: der empfangene"));
    FTable->setCellWidget(row, ColAktiv, active);
    FTable->setCellWidget(row, ColVon, from);
    FTable->setCellWidget(row, ColNach, to);
    FTable->setCellWidget(row, ColFilter, filter);
    FTable->setCellWidget(row, ColNeueId, id);

    // The widget's row is looked up when it changes: rows move when one above goes.
    auto rowOf = [this](QWidget* w) {
        for (int i = 0; i < FTable->rowCount(); ++i)
            for (int c = ColAktiv; c <= ColNeueId; ++c)
                if (FTable->cellWidget(i, c) == w)
                    return i;
        return -1;
    };
    auto take = [this, rowOf](QWidget* w) {
        if (const int i = rowOf(w); i >= 0 && !FBuilding)
            TakeRow(i);
    };
    connect(active, &QCheckBox::toggled, this, [take, active] { take(active); });
    connect(from, &QComboBox::currentIndexChanged, this, [take, from] { take(from); });
    connect(to, &QComboBox::currentIndexChanged, this, [take, to] { take(to); });
    connect(filter, &QLineEdit::editingFinished, this, [take, filter] { take(filter); });
    connect(id, &QLineEdit::editingFinished, this, [take, id] { take(id); });
    for (int c = ColWeitergeleitet; c <= ColZustand; ++c)
        SetCellText(FTable, row, c, QString());
}

void TGatewayForm::TakeRow(int row) {
    TGatewayRule& r = FRules[std::size_t(row)];
    const TGatewayRule before = r;
    r.Active = static_cast<QCheckBox*>(FTable->cellWidget(row, ColAktiv))->isChecked();
    r.From = static_cast<QComboBox*>(FTable->cellWidget(row, ColVon))->currentText();
    r.To = static_cast<QComboBox*>(FTable->cellWidget(row, ColNach))->currentText();
    r.Filter = static_cast<QLineEdit*>(FTable->cellWidget(row, ColFilter))->text().trimmed();
    auto* id = static_cast<QLineEdit*>(FTable->cellWidget(row, ColNeueId));
    uint32_t value = 0;
    r.NewId = ParseGatewayId(id->text(), value);
    r.Id = r.NewId ? value : 0;
    // What is no identifier shows as none, as the rule takes it.
    if (!r.NewId && !id->text().trimmed().isEmpty())
        id->clear();
    if (r != before)
        Apply(true);
}

int TGatewayForm::FreeSlot() const {
    for (int s = 0; s < MaxGatewayRules; ++s)
        if (std::find(FSlots.begin(), FSlots.end(), s) == FSlots.end())
            return s;
    return -1;
}

void TGatewayForm::HinzufuegenBtnClick() {
    const int slot = FreeSlot();
    if (slot < 0)
        return;
    // From the first channel to the second, every frame.
    const TChannelTable& channels = Services().Channels();
    TGatewayRule r;
    r.From = channels.At(0).Name;
    r.To = channels.At(std::min(1, channels.Count() - 1)).Name;
    FRules.push_back(r);
    FSlots.push_back(slot);
    FEngine->ClearCounts(slot);
    FTable->setRowCount(int(FRules.size()));
    FBuilding = true;
    BuildRow(int(FRules.size()) - 1);
    FBuilding = false;
    FTable->selectRow(int(FRules.size()) - 1);
    Apply(true);
}

void TGatewayForm::EntfernenBtnClick() {
    const int row = FTable->currentRow();
    if (row < 0 || row >= int(FRules.size()))
        return;
    FRules.erase(FRules.begin() + row);
    FSlots.erase(FSlots.begin() + row);
    FTable->removeRow(row);
    Apply(true);
}

void TGatewayForm::ChannelsChanged() {
    const QStringList names = Services().Channels().Names();
    for (int row = 0; row < FTable->rowCount(); ++row) {
        FillChannels(static_cast<QComboBox*>(FTable->cellWidget(row, ColVon)), names,
                     FRules[std::size_t(row)].From);
        FillChannels(static_cast<QComboBox*>(FTable->cellWidget(row, ColNach)), names,
                     FRules[std::size_t(row)].To);
    }
    Apply(false);
}

void TGatewayForm::Apply(bool save) {
    auto databases = std::make_shared<const TDatabaseSet>(Services().Databases());
    FEngine->SetRoutes(CompileGatewayRoutes(FRules, FSlots, Services().Channels(), databases, FProblems));
    int forwarding = 0;
    for (int row = 0; row < int(FRules.size()); ++row) {
        const TGatewayRule& r = FRules[std::size_t(row)];
        const QString& problem = FProblems.value(row);
        forwarding += r.Active && problem.isEmpty();
        SetCellText(FTable, row, ColZustand,
                    !r.Active           ? tr("aus")
                    : problem.isEmpty() ? tr("leitet weiter")
                                        : problem,
                    problem);
    }
    if (Services().Channels().Count() < 2)
        FState->setText(tr("Ein Gateway braucht zwei Kanäle (Einstellungen > Kanäle...)."));
    else
        FState->setText(
            tr("Regeln, die weiterleiten: %1 (solange dieses Fenster offen ist)").arg(forwarding));
    if (!save)
        return;
    QString reason;
    if (!Services().WriteSettingsSection(QLatin1String(GatewaySection),
                                         FRules.empty() ? QStringList() : GatewayRuleLines(FRules), reason) &&
        !FSaveWarned) {
        FSaveWarned = true; // once: every edit would say it again
        Services().ProtokollAddWarning(tr("Gateway: Regeln nicht gespeichert: %1").arg(reason));
    }
}

void TGatewayForm::Poll() {
    for (int row = 0; row < int(FRules.size()); ++row) {
        const TGatewayCounts c = FEngine->Counts(FSlots[std::size_t(row)]);
        SetCellText(FTable, row, ColWeitergeleitet, Number(c.Forwarded));
        SetCellText(FTable, row, ColAbgewiesen, Number(c.Refused + c.NoRoom),
                    tr("vom Adapter abgewiesen: %1, Warteschlange voll: %2")
                        .arg(Number(c.Refused), Number(c.NoRoom)));
    }
    FEngine->TakeSent(FSent);
    if (FSent.empty())
        return;
    Services().AddTxCount(uint32_t(FSent.size()));
    Services().ShowSentFrames(FSent.data(), int32_t(FSent.size()));
    FSent.clear();
}
