#include "signals/SignalPicker.h"

#include "signals/core/DatabaseSet.h"
#include "signals/core/SignalCodec.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// Pads to the full width of the identifier kind: 0x1A becomes "0x01A" as a standard identifier and
// "0x0000001A" as an extended one.
QString IdText(uint32_t id, bool extended) {
    return QStringLiteral("0x") +
           QString::number(id, 16).toUpper().rightJustified(extended ? 8 : 3, QLatin1Char('0'));
}

QString NumberText(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString RangeText(const TSignal& s) {
    double low = 0, high = 0;
    DisplayRange(s, low, high);
    const int decimals = s.IsFloat() ? 3 : DecimalsOf(s);
    const QString text = NumberText(low, decimals) + QStringLiteral(" .. ") + NumberText(high, decimals);
    // A range the database does not give is what the bit length allows.
    return s.HasRange() ? text : QLatin1Char('(') + text + QLatin1Char(')');
}

} // namespace

// Every signal of the set, as texts, with what the filter looks through.
class TSignalListModel : public QAbstractTableModel {
public:
    // One row, built once. Texts is indexed by the picker's column enum; for a message the signal,
    // unit and range cells are not set and stay empty. Choice is what the dialog hands back.
    struct TEntry {
        TSignalChoice Choice;
        QString Texts[TSignalPicker::ColumnCount];
        QString Haystack; // lower case: signal, message, identifier in hex and decimal
    };

    TSignalListModel(const TDatabaseSet& set, TPickerKind kind, bool checkable, TChannelMask channels,
                     QObject* parent)
        : QAbstractTableModel(parent), FCheckable(checkable) {
        for (const auto& database : set.Databases())
            for (const TMessage& m : database->Messages) {
                // A message a database loaded earlier defines wins on its channels: skip the later one.
                if (!set.InUse(m, channels))
                    continue;
                const QString id = IdText(m.Id, m.Extended);
                if (kind == TPickerKind::Message) {
                    TEntry e;
                    e.Choice = {m.Name, QString(), m.Id, m.Extended};
                    e.Texts[TSignalPicker::ColMessage] = m.Name;
                    e.Texts[TSignalPicker::ColId] = m.Extended ? id + QStringLiteral(" x") : id;
                    e.Texts[TSignalPicker::ColComment] = m.Comment.simplified();
                    e.Haystack = (m.Name + QLatin1Char(' ') + id + QLatin1Char(' ') + QLatin1Char('$') +
                                  id.mid(2) + QLatin1Char(' ') + QString::number(m.Id))
                                     .toLower();
                    FAll.push_back(std::move(e));
                    continue;
                }
                for (const TSignal& s : m.Signals) {
                    TEntry e;
                    e.Choice = {m.Name, s.Name, m.Id, m.Extended};
                    e.Texts[TSignalPicker::ColSignal] = s.Name;
                    e.Texts[TSignalPicker::ColMessage] = m.Name;
                    e.Texts[TSignalPicker::ColId] = m.Extended ? id + QStringLiteral(" x") : id;
                    e.Texts[TSignalPicker::ColUnit] = s.Unit;
                    e.Texts[TSignalPicker::ColRange] = RangeText(s);
                    e.Texts[TSignalPicker::ColComment] = s.Comment.simplified();
                    e.Haystack = (s.Name + QLatin1Char(' ') + m.Name + QLatin1Char(' ') + id +
                                  QLatin1Char(' ') + QLatin1Char('$') + id.mid(2) + QLatin1Char(' ') +
                                  QString::number(m.Id) + QLatin1Char(' ') + e.Choice.QualifiedName())
                                     .toLower();
                    FAll.push_back(std::move(e));
                }
            }
        FChecked.assign(FAll.size(), false);
        Filter(QString());
    }

    // Every word typed must be found in the signal's name, its message's
    // name, "Message.Signal" or its identifier.
    void Filter(const QString& text) {
        // Lower case like the haystack. Words may come in any order, and since a word holds no
        // blank it cannot match across the end of one field and the start of the next.
        const QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The reset makes attached views drop their selection, which is why ApplyFilter notes the
        // choice before it calls this.
        beginResetModel();
        FShown.clear();
        for (std::size_t i = 0; i < FAll.size(); ++i) {
            bool all = true;
            for (const QString& w : words)
                if (!FAll[i].Haystack.contains(w)) {
                    all = false;
                    break;
                }
            if (all)
                FShown.push_back(i);
        }
        endResetModel();
    }

    // FShown holds positions in FAll, which no longer changes after construction. The row is not
    // checked here: callers keep it below rowCount().
    const TEntry& Shown(int row) const { return FAll[FShown[std::size_t(row)]]; }
    int Total() const { return int(FAll.size()); }

    // The shown row whose name is the text: exactly, else in any case; -1 for none.
    int ExactRow(const QString& text) const {
        const QString wanted = text.trimmed();
        if (wanted.isEmpty())
            return -1;
        int anyCase = -1;
        for (int r = 0; r < int(FShown.size()); ++r) {
            const TSignalChoice& c = Shown(r).Choice;
            for (const QString& name : {c.Signal.isEmpty() ? c.Message : c.Signal, c.QualifiedName()}) {
                if (name == wanted)
                    return r;
                if (anyCase < 0 && name.compare(wanted, Qt::CaseInsensitive) == 0)
                    anyCase = r;
            }
        }
        return anyCase;
    }

    bool Checked(int row) const { return FChecked[FShown[std::size_t(row)]]; }
    void SetChecked(int row, bool checked) {
        const std::size_t i = FShown[std::size_t(row)];
        if (FChecked[i] == checked)
            return;
        FChecked[i] = checked;
        if (checked)
            FCheckOrder.push_back(i);
        else
            FCheckOrder.erase(std::find(FCheckOrder.begin(), FCheckOrder.end(), i));
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }
    std::vector<TSignalChoice> CheckedChoices() const {
        std::vector<TSignalChoice> out;
        for (std::size_t i : FCheckOrder)
            out.push_back(FAll[i].Choice);
        return out;
    }
    int CheckedCount() const { return int(FCheckOrder.size()); }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (FCheckable && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!FCheckable || role != Qt::CheckStateRole || index.column() != 0 || !index.isValid())
            return false;
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(FShown.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : TSignalPicker::ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount(QModelIndex()))
            return QVariant();
        const TEntry& e = Shown(index.row());
        if (role == Qt::DisplayRole)
            return e.Texts[index.column()];
        if (role == Qt::CheckStateRole && FCheckable && index.column() == 0)
            return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole && index.column() == TSignalPicker::ColComment &&
            !e.Texts[index.column()].isEmpty())
            return e.Texts[index.column()];
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        static const char* const titles[] = {
            QT_TRANSLATE_NOOP("TSignalPicker", "Signal"),  QT_TRANSLATE_NOOP("TSignalPicker", "Botschaft"),
            QT_TRANSLATE_NOOP("TSignalPicker", "ID"),      QT_TRANSLATE_NOOP("TSignalPicker", "Einheit"),
            QT_TRANSLATE_NOOP("TSignalPicker", "Bereich"), QT_TRANSLATE_NOOP("TSignalPicker", "Kommentar")};
        return QCoreApplication::translate("TSignalPicker", titles[section]);
    }

private:
    std::vector<TEntry> FAll;
    std::vector<std::size_t> FShown;
    bool FCheckable = false;
    std::vector<bool> FChecked;           // by entry
    std::vector<std::size_t> FCheckOrder; // entries in the order they were ticked
};

TSignalPicker::TSignalPicker(const TDatabaseSet& databases, QWidget* parent, TPickerKind kind,
                             TPickerChoices choices, TChannelMask channels)
    : QDialog(parent), FMany(choices == TPickerChoices::Many) {
    const bool messages = kind == TPickerKind::Message;
    setWindowTitle(messages ? tr("Botschaft wählen") : FMany ? tr("Signale wählen") : tr("Signal wählen"));
    FModel = new TSignalListModel(databases, kind, FMany, channels, this);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(tr("&Suchen:"));
    FFilter = new QLineEdit;
    FFilter->setPlaceholderText(messages ? tr("Botschaft oder ID") : tr("Signal, Botschaft oder ID"));
    FFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(FFilter);
    FCount = new QLabel;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FFilter, 1);
    filterRow->addWidget(FCount);
    layout->addLayout(filterRow);

    FList = new QTableView;
    FList->setModel(FModel);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setWordWrap(false);
    FList->verticalHeader()->hide();
    FList->verticalHeader()->setDefaultSectionSize(FList->fontMetrics().height() + 4);
    FList->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {170, 150, 90, 60, 130};
    for (int c = 0; c < ColComment; ++c)
        FList->setColumnWidth(c, widths[c]);
    if (messages)
        for (int c : {ColSignal, ColUnit, ColRange})
            FList->setColumnHidden(c, true);
    layout->addWidget(FList, 1);
    if (FMany) {
        auto* hint = new QLabel(tr("Mehrere auf einmal: Häkchen setzen (Klick oder Leertaste in der Liste), "
                                   "dann OK. Ohne Häkchen gilt die gewählte Zeile."));
        hint->setWordWrap(true);
        layout->addWidget(hint);
        connect(FModel, &QAbstractItemModel::dataChanged, this, [this] {
            UpdateCount();
            UpdateOk();
        });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    FOk = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // Choosing many, a double click adds its row to the ticked ones.
        if (FMany && FModel->CheckedCount() > 0)
            SetShownChecked(index.row(), true);
        accept();
    });
    connect(FFilter, &QLineEdit::textChanged, this, &TSignalPicker::ApplyFilter);
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TSignalPicker::UpdateOk);
    // Down from the filter field goes into the list.
    FFilter->installEventFilter(this);
    resize(messages ? 600 : 900, 480);
    ApplyFilter(QString());
    FFilter->setFocus();
}

TSignalPicker::~TSignalPicker() = default;

void TSignalPicker::ApplyFilter(const QString& text) {
    const std::optional<TSignalChoice> before = Choice();
    FModel->Filter(text);
    // The row named as typed, else the choice where it is still shown, else
    // the first row, so Return takes what the filter narrowed down to
    // ("VehicleSpeed" is VehicleSpeed, not an earlier LKASVehicleSpeed).
    int row = FModel->ExactRow(text);
    if (row < 0 && before)
        for (int r = 0; r < FModel->rowCount(QModelIndex()); ++r)
            if (FModel->Shown(r).Choice.Message == before->Message &&
                FModel->Shown(r).Choice.Signal == before->Signal) {
                row = r;
                break;
            }
    if (row < 0 && FModel->rowCount(QModelIndex()) > 0)
        row = 0;
    if (row >= 0)
        SelectShown(row);
    UpdateCount();
    UpdateOk();
}

void TSignalPicker::UpdateCount() {
    if (FModel->Total() == 0) {
        FCount->setText(tr("Keine Datenbank geladen"));
        return;
    }
    QString text = tr("%1 von %2").arg(ShownCount()).arg(FModel->Total());
    if (FMany && FModel->CheckedCount() > 0)
        text += tr(", %n gewählt", nullptr, FModel->CheckedCount());
    FCount->setText(text);
}

void TSignalPicker::SetFilter(const QString& text) {
    // A changed text emits textChanged, which runs ApplyFilter just as typing does.
    FFilter->setText(text);
}

void TSignalPicker::SetCurrent(const QString& message, const QString& signal) {
    // Searches the shown rows only. A signal that the filter hides, or that the list does not
    // have, leaves the selection as it is.
    for (int r = 0; r < ShownCount(); ++r)
        if (FModel->Shown(r).Choice.Message == message && FModel->Shown(r).Choice.Signal == signal) {
            SelectShown(r);
            return;
        }
}

int TSignalPicker::ShownCount() const {
    return FModel->rowCount(QModelIndex());
}

void TSignalPicker::SelectShown(int row) {
    if (row < 0 || row >= ShownCount())
        return;
    const QModelIndex index = FModel->index(row, 0);
    // Sets the current index together with the selection, so that the arrow keys go on from this
    // row.
    FList->selectionModel()->setCurrentIndex(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FList->scrollTo(index);
}

QString TSignalPicker::ShownText(int row, int column) const {
    return FModel->data(FModel->index(row, column), Qt::DisplayRole).toString();
}

std::optional<TSignalChoice> TSignalPicker::Choice() const {
    const QModelIndexList rows = FList->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= ShownCount())
        return std::nullopt;
    return FModel->Shown(rows.first().row()).Choice;
}

bool TSignalPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // The list moves its selection while the keyboard focus stays in the filter field, so
            // the user can go on typing. Returning true keeps the field from handling the key as
            // well.
            QCoreApplication::sendEvent(FList, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSignalPicker::SetShownChecked(int row, bool checked) {
    if (FMany && row >= 0 && row < ShownCount())
        FModel->SetChecked(row, checked);
}

bool TSignalPicker::ShownChecked(int row) const {
    return FMany && row >= 0 && row < ShownCount() && FModel->Checked(row);
}

std::vector<TSignalChoice> TSignalPicker::Choices() const {
    if (FMany && FModel->CheckedCount() > 0)
        return FModel->CheckedChoices();
    if (const std::optional<TSignalChoice> one = Choice())
        return {*one};
    return {};
}

void TSignalPicker::UpdateOk() {
    FOk->setEnabled(Choice().has_value() || (FMany && FModel->CheckedCount() > 0));
}

std::optional<TSignalChoice> PickSignal(const TDatabaseSet& databases, QWidget* parent,
                                        const std::function<int(QDialog&)>& run,
                                        const QString& currentMessage, const QString& currentSignal,
                                        TChannelMask channels) {
    TSignalPicker picker(databases, parent, TPickerKind::Signal, TPickerChoices::One, channels);
    if (!currentMessage.isEmpty())
        picker.SetCurrent(currentMessage, currentSignal);
    if (run(picker) != QDialog::Accepted)
        return std::nullopt;
    return picker.Choice();
}

std::vector<TSignalChoice> PickSignals(const TDatabaseSet& databases, QWidget* parent,
                                       const std::function<int(QDialog&)>& run, TChannelMask channels) {
    TSignalPicker picker(databases, parent, TPickerKind::Signal, TPickerChoices::Many, channels);
    if (run(picker) != QDialog::Accepted)
        return {};
    return picker.Choices();
}

std::optional<TSignalChoice> PickMessage(const TDatabaseSet& databases, QWidget* parent,
                                         const std::function<int(QDialog&)>& run, TChannelMask channels) {
    TSignalPicker picker(databases, parent, TPickerKind::Message, TPickerChoices::One, channels);
    if (run(picker) != QDialog::Accepted)
        return std::nullopt;
    return picker.Choice();
}
