#include "traffic/SignalPane.h"

#include "app/core/Nachricht.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/SignalText.h"
#include "traffic/RxGrid.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

TSignalPane::TSignalPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FCaption = new QLabel;
    FCaption->setContentsMargins(4, 2, 4, 2);
    FCaption->setTextFormat(Qt::PlainText);
    // A long comment is cut, it never widens the window.
    FCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(FCaption);
    FGrid = new TRxGrid;
    FGrid->SetColumns({tr("Signal"), tr("Wert"), tr("Roh")});
    FGrid->SetColumnWidth(ColSignal, 160);
    FGrid->SetColumnWidth(ColWert, 160);
    FGrid->SetColumnWidth(ColRoh, 110);
    FGrid->SetStretchColumn(ColWert);
    FGrid->SetCellPainter(
        [this](QPainter& p, const QRect& r, int c, int row) { FGrid->DrawCellText(p, r, CellText(c, row)); });
    layout->addWidget(FGrid);
    ShowNothing();
}

void TSignalPane::ShowFrame(const TMessage* message, uint32_t id, uint8_t flags, uint8_t length,
                            const uint8_t* data) {
    length = std::min<uint8_t>(length, sizeof FData);
    if (flags & MsgFlagRemote)
        length = 0; // asks for bytes, carries none
    if (FShowing && message == FMessage && id == FId && flags == FFlags && length == FLength &&
        std::memcmp(data, FData, length) == 0)
        return;
    FShowing = true;
    FMessage = message;
    FId = id;
    FFlags = flags;
    FLength = length;
    std::memcpy(FData, data, length);
    Rebuild();
}

void TSignalPane::FitNames(const TDatabaseSet& databases) {
    constexpr int Least = 160, Most = 320;
    const QFontMetrics metrics = FGrid->fontMetrics();
    int widest = 0;
    for (const auto& database : databases.Databases())
        for (const TMessage& m : database->Messages)
            for (const TSignal& s : m.Signals)
                widest = std::max(widest, metrics.horizontalAdvance(s.Name));
    FGrid->SetColumnWidth(ColSignal, std::clamp(widest + 8, Least, Most));
}

void TSignalPane::ShowNothing() {
    FShowing = false;
    FMessage = nullptr;
    FRows.clear();
    FCaption->setText(tr("Keine Nachricht gewählt"));
    FGrid->SetRowCount(0);
    FGrid->viewport()->update();
}

void TSignalPane::Rebuild() {
    FRows.clear();
    if (!FMessage) {
        FCaption->setText(tr("Keine Botschaft der Datenbank für diese ID"));
    } else if (FFlags & MsgFlagRemote) {
        FCaption->setText(tr("%1: Remote-Anforderung, keine Daten").arg(FMessage->Name));
    } else {
        FCaption->setText(FMessage->Comment.isEmpty()
                              ? FMessage->Name
                              : FMessage->Name + QStringLiteral(" – ") + FMessage->Comment.simplified());
        // The pane decodes one frame per list refresh, not per received frame.
        std::vector<TSignalValue> values(FMessage->Signals.size());
        const int n = DecodeFrame(*FMessage, FData, FLength, values.data());
        for (int i = 0; i < n; ++i) {
            const TSignal& s = FMessage->Signals[values[std::size_t(i)].Signal];
            FRows.push_back(
                {s.Name, ValueText(s, values[std::size_t(i)]), RawText(s, values[std::size_t(i)].Raw)});
        }
    }
    FGrid->SetRowCount(qsizetype(FRows.size()));
    FGrid->viewport()->update();
}

QString TSignalPane::CellText(int column, int row) const {
    if (row < 0 || row >= RowCount())
        return QString();
    const TRow& r = FRows[std::size_t(row)];
    return column == ColSignal ? r.Name : column == ColWert ? r.Value : r.Raw;
}

QString TSignalPane::Caption() const {
    return FCaption->text();
}
