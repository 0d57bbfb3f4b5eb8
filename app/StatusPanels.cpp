#include "app/StatusPanels.h"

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

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    FConnection = new TConnectionPanel;
    addWidget(FConnection);
    FLabels[PanelConnection] = nullptr;
    const int widths[PanelCount] = {80, 110, 110, 150, 0};
    for (int i = PanelRx; i < PanelCount; ++i) {
        auto* label = new QLabel;
        label->setContentsMargins(4, 0, 4, 0);
        if (widths[i] > 0) {
            // The given width, or wider when the font needs it for the longest text.
            static const char* longest[PanelCount] = {"", "RxMsg: 2147483647", "TxMsg: 2147483647",
                                                      "CAN: Unbek. Fehler", ""};
            label->setFixedWidth(std::max(
                widths[i], label->fontMetrics().horizontalAdvance(QString::fromLatin1(longest[i])) + 12));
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
    FBusLoad = new QLabel;
    FBusLoad->setContentsMargins(4, 0, 4, 0);
    FBusLoad->setMinimumWidth(
        FBusLoad->fontMetrics().horizontalAdvance(QStringLiteral("Buslast: 100,0 %  20833 Nachr./s")) + 12);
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

void TStatusPanels::SetBusLoadText(const QString& text) {
    if (text != FBusLoad->text())
        FBusLoad->setText(text);
}

QString TStatusPanels::BusLoadText() const {
    return FBusLoad->text();
}
