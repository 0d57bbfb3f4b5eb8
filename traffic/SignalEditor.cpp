#include "traffic/SignalEditor.h"

#include "signals/core/SignalCodec.h"
#include "traffic/core/SignalRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Value tables make a choice of texts for small signals; a wide signal with a
// few named values (e.g. "ZERO_ANGLE") keeps its number.
bool ChoosesText(const TSignal& s) {
    return !s.Labels.empty() && s.Length <= 8 && !s.IsFloat();
}

QString IdText(const TMessage& m) {
    return QStringLiteral("0x") + QString::number(m.Id, 16).toUpper().rightJustified(m.Extended ? 8 : 3, '0');
}
} // namespace

TSignalEditor::TSignalEditor(const TMessage& message, const uint8_t* data, int length,
                             const std::vector<TCounterField>& counters, QWidget* parent)
    : QDialog(parent), FMessage(message), FLength(std::clamp(length, 0, int(sizeof FData))) {
    std::memcpy(FOriginal, data, std::size_t(FLength));
    std::memcpy(FData, data, std::size_t(FLength));
    setWindowTitle(tr("Signale bearbeiten - %1").arg(message.Name));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel((message.Extended ? tr("%1, ID %2 (erweitert), DLC %3") : tr("%1, ID %2, DLC %3"))
                       .arg(message.Name, IdText(message))
                       .arg(message.Dlc)));

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->addWidget(new QLabel(tr("<b>Signal</b>")), 0, 0);
    grid->addWidget(new QLabel(tr("<b>Wert</b>")), 0, 1);
    grid->addWidget(new QLabel(tr("<b>Zähler</b>")), 0, 2);
    for (uint16_t i : message.DecodeOrder) {
        const TSignal& s = message.Signals[i];
        TRow row;
        row.Signal = i;
        row.Name = new QLabel(s.IsMultiplexor ? tr("%1 (Multiplexer)").arg(s.Name) : s.Name);
        if (!s.Comment.isEmpty())
            row.Name->setToolTip(s.Comment);
        // Signals beyond the row's bytes read 0 from the zeroes after them; they stay hidden.
        const uint64_t raw = ExtractRaw(s, FData);
        QWidget* editor = nullptr;
        if (ChoosesText(s)) {
            row.Combo = new QComboBox;
            for (const TValueLabel& l : s.Labels)
                row.Combo->addItem(l.Text, QVariant::fromValue<qulonglong>(l.Raw));
            int current = row.Combo->findData(QVariant::fromValue<qulonglong>(raw));
            if (current < 0) {
                // A value without text stays choosable, so that OK keeps it.
                row.Combo->insertItem(0, QLocale().toString(PhysicalOf(s, raw)),
                                      QVariant::fromValue<qulonglong>(raw));
                current = 0;
            }
            row.Combo->setCurrentIndex(current);
            editor = row.Combo;
        } else {
            row.Spin = new QDoubleSpinBox;
            const double value = PhysicalOf(s, raw);
            double low = 0, high = 0;
            DisplayRange(s, low, high);
            // A value outside the database's range stays as it is until edited.
            if (std::isfinite(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
            row.Spin->setDecimals(s.IsFloat() ? 6 : DecimalsOf(s));
            row.Spin->setRange(low, high);
            row.Spin->setSingleStep(s.IsFloat() || s.Factor == 0 ? 1.0 : std::fabs(s.Factor));
            if (!s.Unit.isEmpty())
                row.Spin->setSuffix(QLatin1Char(' ') + s.Unit);
            row.Spin->setValue(value);
            row.Spin->setMinimumWidth(150);
            editor = row.Spin;
        }
        editor->setObjectName(s.Name);
        row.Counter = new QCheckBox;
        row.Counter->setEnabled(CanCount(s, FLength));
        row.Counter->setChecked(CanCount(s, FLength) && std::find(counters.begin(), counters.end(),
                                                                  CounterFieldOf(s)) != counters.end());
        const int line = grid->rowCount();
        grid->addWidget(row.Name, line, 0);
        grid->addWidget(editor, line, 1);
        grid->addWidget(row.Counter, line, 2, Qt::AlignCenter);
        FRows.push_back(row);
    }
    grid->setRowStretch(grid->rowCount(), 1);
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        auto edited = [this, r] {
            FRows[r].Edited = true;
            Update();
        };
        if (FRows[r].Spin)
            connect(FRows[r].Spin, &QDoubleSpinBox::valueChanged, this, edited);
        else
            connect(FRows[r].Combo, &QComboBox::currentIndexChanged, this, edited);
    }

    auto* scroll = new QScrollArea;
    scroll->setWidget(table);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);

    auto* note = new QLabel(
        tr("Ein Signal mit Haken bei \"Zähler\" zählt bei jedem automatischen Senden der Zeile um "
           "eins weiter und beginnt nach seinem größten Wert wieder bei 0. Die Markierung gilt nur, "
           "solange das Programm läuft: die Sendeliste speichert sie nicht."));
    note->setWordWrap(true);
    layout->addWidget(note);
    FLimits = new QLabel;
    FLimits->setWordWrap(true);
    FLimits->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(FLimits);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    resize(520, std::min(640, 220 + 30 * int(FRows.size())));
    Update();
    if (!FRows.empty()) // typing starts at the first value
        (FRows[0].Spin ? static_cast<QWidget*>(FRows[0].Spin) : FRows[0].Combo)->setFocus();
}

double TSignalEditor::ValueOf(const TRow& row) const {
    const TSignal& s = FMessage.Signals[std::size_t(row.Signal)];
    if (row.Spin)
        return row.Spin->value();
    return PhysicalOf(s, row.Combo->currentData().toULongLong());
}

void TSignalEditor::Update() {
    std::vector<TSignalEdit> edits;
    for (const TRow& row : FRows)
        if (row.Edited)
            edits.push_back({row.Signal, ValueOf(row)});
    std::memcpy(FData, FOriginal, sizeof FData);
    const TSignalEditResult result = EncodeSignals(FMessage, edits, FData, FLength);
    for (TRow& row : FRows) {
        const bool shown =
            std::find(result.Carried.begin(), result.Carried.end(), row.Signal) != result.Carried.end();
        row.Name->setVisible(shown);
        (row.Spin ? static_cast<QWidget*>(row.Spin) : row.Combo)->setVisible(shown);
        row.Counter->setVisible(shown);
    }
    QStringList limited;
    for (int i : result.Limited) {
        const TSignal& s = FMessage.Signals[std::size_t(i)];
        QString value = QLocale().toString(PhysicalIn(s, FData, FLength), 'g', 12);
        if (!s.Unit.isEmpty())
            value += QLatin1Char(' ') + s.Unit;
        limited << s.Name + QStringLiteral(": ") + value;
    }
    FLimits->setText(
        limited.isEmpty()
            ? QString()
            : tr("Begrenzt auf das, was die Bits fassen: %1").arg(limited.join(QStringLiteral(", "))));
    FLimits->setVisible(!limited.isEmpty());
}

std::vector<TCounterField> TSignalEditor::Counters() const {
    std::vector<TCounterField> fields;
    for (const TRow& row : FRows)
        if (row.Counter->isChecked() && !row.Counter->isHidden())
            fields.push_back(CounterFieldOf(FMessage.Signals[std::size_t(row.Signal)]));
    return fields;
}

const TSignalEditor::TRow* TSignalEditor::RowOf(const QString& signal) const {
    for (const TRow& row : FRows)
        if (FMessage.Signals[std::size_t(row.Signal)].Name == signal)
            return &row;
    return nullptr;
}

QDoubleSpinBox* TSignalEditor::SpinBox(const QString& signal) const {
    const TRow* row = RowOf(signal);
    return row ? row->Spin : nullptr;
}

QComboBox* TSignalEditor::ComboBox(const QString& signal) const {
    const TRow* row = RowOf(signal);
    return row ? row->Combo : nullptr;
}

QCheckBox* TSignalEditor::CounterBox(const QString& signal) const {
    const TRow* row = RowOf(signal);
    return row ? row->Counter : nullptr;
}

bool TSignalEditor::IsShown(const QString& signal) const {
    const TRow* row = RowOf(signal);
    return row && !row->Name->isHidden();
}

QString TSignalEditor::LimitText() const {
    return FLimits->text();
}
