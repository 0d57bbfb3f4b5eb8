#include "instruments/LinesLabel.h"

#include <QPainter>
#include <QTextLayout>

TLinesLabel::TLinesLabel(int lines, QWidget* parent) : QLabel(parent), FLines(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFixedHeight(lines * fontMetrics().lineSpacing() + contentsMargins().top() +
                   contentsMargins().bottom());
}

void TLinesLabel::SetLinesText(const QString& text) {
    if (text == this->text())
        return;
    setText(text);
    UpdateToolTip();
}

void TLinesLabel::UpdateToolTip() {
    // Text that fits one line needs no tooltip repeating it.
    setToolTip(fontMetrics().horizontalAdvance(text()) > contentsRect().width() ? text() : QString());
}

void TLinesLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    UpdateToolTip();
}

void TLinesLabel::SetTextColor(const QColor& color) {
    QPalette p = palette();
    if (p.color(QPalette::WindowText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TLinesLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const QString& all = text();
    const int spacing = fontMetrics().lineSpacing();
    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    bool cut = false;
    for (; lines < FLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, lines * spacing));
        cut = line.textStart() + line.textLength() < all.size();
    }
    layout.endLayout();
    for (int n = 0; n < lines; ++n) {
        const QTextLine line = layout.lineAt(n);
        if (n == lines - 1 && cut) {
            const QString rest =
                fontMetrics().elidedText(all.mid(line.textStart()), Qt::ElideRight, area.width());
            painter.drawText(QRect(area.left(), area.top() + n * spacing, area.width(), spacing),
                             Qt::AlignLeft | Qt::AlignTop, rest);
        } else {
            line.draw(&painter, area.topLeft());
        }
    }
}
