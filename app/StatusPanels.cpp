#include "app/StatusPanels.h"

#include "app/core/BusLoad.h"
#include "app/core/StatusTexts.h"

#include <QPainter>

#include <algorithm>

TConnectionPanel::TConnectionPanel(QWidget* parent) : QWidget(parent) {
    setFixedWidth(80);
}

void TConnectionPanel::SetContent(const QPixmap& picture, const QString& baudName) {
    FPicture = picture;
    FBaudName = baudName;
    // At least 80 pixels; wider when the font needs it.
    const int needed =
        1 + picture.width() + 5 + fontMetrics().horizontalAdvance(QStringLiteral("100 kBit/s")) + 4;
    setFixedWidth(std::max(80, needed));
    update();
}

void TConnectionPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int top = (height() - FPicture.height()) / 2;
    p.drawPixmap(1, top, FPicture);
    p.drawText(QRect(1 + FPicture.width() + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               FBaudName);
}

QSize TRestPanel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + fontMetrics().horizontalAdvance(QStringLiteral("...")),
            QLabel::minimumSizeHint().height()};
}

void TRestPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, shown);
    // Told here, where it is known whether the text fits.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
}

namespace {
// The panels' widths; 0 takes the rest of the bar.
constexpr int PanelWidths[TStatusPanels::PanelCount] = {80, 110, 110, 150, 0};

// A counter panel keeps its width until its number needs more.
void FitWidth(QLabel* label, const QString& text, int width) {
    const int needed = std::max(width, label->fontMetrics().horizontalAdvance(text) + 12);
    if (needed > label->minimumWidth())
        label->setFixedWidth(needed);
}
} // namespace

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    FConnection = new TConnectionPanel;
    addWidget(FConnection);
    FLabels[PanelConnection] = nullptr;
    for (int i = PanelRx; i < PanelCount; ++i) {
        QLabel* label = PanelWidths[i] > 0 ? new QLabel : new TRestPanel;
        label->setContentsMargins(4, 0, 4, 0);
        if (PanelWidths[i] > 0) {
            // The given width, or wider when the font needs it for the text.
            const QString longest[PanelCount] = {QString(), RxCountText(0), TxCountText(0), CanStateText(5),
                                                 QString()};
            label->setFixedWidth(
                std::max(PanelWidths[i], label->fontMetrics().horizontalAdvance(longest[i]) + 12));
            addWidget(label);
        } else {
            addWidget(label, 1);
        }
        FLabels[i] = label;
        if (i == PanelRx) {
            FLoss = new QLabel;
            FLoss->setContentsMargins(4, 0, 4, 0);
            FLoss->hide();
            addWidget(FLoss);
        }
    }
    // The bus load sits at the right end; the rest panel gives way to it.
    FBusLoad = new QLabel;
    FBusLoad->setContentsMargins(4, 0, 4, 0);
    int widest = 0;
    TBusLoadReading full, over;
    full.Percent = 100.0;
    over.Overload = true;
    for (const TBusLoadReading& sample : {full, over})
        widest = std::max(widest, FBusLoad->fontMetrics().horizontalAdvance(::BusLoadText(sample)));
    FBusLoad->setMinimumWidth(widest + 12);
    addPermanentWidget(FBusLoad);
    QFont f = font();
    f.setBold(false);
    f.setItalic(false);
    setFont(f);
}

void TStatusPanels::SetPanelText(int panel, const QString& text) {
    if (panel < PanelRx || panel >= PanelCount)
        return;
    ++FWrites[panel];
    if (panel == PanelRx || panel == PanelTx)
        FitWidth(FLabels[panel], text, PanelWidths[panel]);
    FLabels[panel]->setText(text);
}

QString TStatusPanels::PanelText(int panel) const {
    if (panel == PanelConnection)
        return FConnection->BaudName();
    return panel > PanelConnection && panel < PanelCount ? FLabels[panel]->text() : QString();
}

void TStatusPanels::SetLossText(const QString& text, bool alarm) {
    if (text != FLoss->text())
        FLoss->setText(text);
    if (alarm != FLossAlarm) {
        FLossAlarm = alarm;
        FLoss->setStyleSheet(alarm ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    }
    FLoss->setHidden(text.isEmpty());
}

QString TStatusPanels::LossText() const {
    return FLoss->isHidden() ? QString() : FLoss->text();
}

void TStatusPanels::SetBusLoadText(const QString& text, const QString& toolTip) {
    if (text != FBusLoad->text())
        FBusLoad->setText(text);
    if (toolTip != FBusLoad->toolTip())
        FBusLoad->setToolTip(toolTip);
}

QString TStatusPanels::BusLoadToolTip() const {
    return FBusLoad->toolTip();
}

QString TStatusPanels::BusLoadText() const {
    return FBusLoad->text();
}

namespace {
constexpr int LedSize = 8;
constexpr int LedRoom = LedSize + 4;
} // namespace

TChannelLabel::TChannelLabel(QWidget* parent) : QLabel(parent) {
    setContentsMargins(3 + LedRoom, 0, 2, 0);
}

void TChannelLabel::SetField(const TChannelField& field) {
    if (field.Text != text())
        setText(field.Text);
    if (field.Widest != FWidest) {
        FWidest = field.Widest;
        updateGeometry();
    }
    if (field.ToolTip != toolTip())
        setToolTip(field.ToolTip);
    if (field.Led != FLed) {
        FLed = field.Led;
        update();
    }
}

QSize TChannelLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int widest = m.left() + m.right() + fontMetrics().horizontalAdvance(FWidest);
    return {std::max(widest, QLabel::sizeHint().width()), QLabel::sizeHint().height()};
}

QSize TChannelLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + fontMetrics().horizontalAdvance(QStringLiteral("...")),
            QLabel::minimumSizeHint().height()};
}

void TChannelLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor colours[] = {QColor(0x9a, 0x9a, 0x9a), QColor(0x1e, 0xa0, 0x32),
                                     QColor(0xe6, 0xb4, 0x00), QColor(0xd0, 0x10, 0x10)};
    p.setPen(QColor(0, 0, 0, 90));
    p.setBrush(colours[int(FLed)]);
    p.drawEllipse(QRectF(3.5, (height() - LedSize) / 2.0, LedSize, LedSize));
}

void TStatusPanels::SetChannelFields(const std::vector<TChannelField>& fields) {
    // With one channel the bar is as it always was.
    const std::size_t wanted = fields.size() > 1 ? fields.size() : 0;
    while (FChannelLabels.size() > wanted) {
        delete FChannelLabels.back();
        FChannelLabels.pop_back();
    }
    while (FChannelLabels.size() < wanted) {
        // At the right end, where the bus load field stood.
        auto* label = new TChannelLabel;
        addPermanentWidget(label);
        FChannelLabels.push_back(label);
    }
    for (std::size_t i = 0; i < FChannelLabels.size(); ++i)
        FChannelLabels[i]->SetField(fields[i]);
    FBusLoad->setHidden(!FChannelLabels.empty());
}
