/*
 * Draws a text through drawText on its first meeting, lays it out as a QStaticText on the second
 * and draws those kept glyphs from then on. An empty optional in the store marks a text met but
 * not laid out, and a text with line breaks or tabs keeps that state.
 */
#include "displays/CellTextPainter.h"

#include <QPainter>

void TCellTextPainter::Draw(QPainter& p, const QRect& box, const QString& text) {
    if (text.isEmpty())
        return;
    // Kept glyphs fit one font only, so a painter with another font empties the store.
    if (p.font() != FFont) {
        FTexts.clear();
        FFont = p.font();
    }
    auto it = FTexts.find(text);
    if (it == FTexts.end()) {
        if (FTexts.size() >= MaxTexts)
            FTexts.clear();
        FTexts.insert(text, std::nullopt);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        return;
    }
    if (!it->has_value()) {
        // Line breaks and tabs are drawText's own business.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t')) ||
            text.contains(QLatin1Char('\r'))) {
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
            return;
        }
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), FFont);
        *it = laidOut;
    }
    const QStaticText& laidOut = **it;
    // drawText cuts a text whose line does not fit the box.
    const QSizeF size = laidOut.size();
    if (size.width() <= box.width() && size.height() <= box.height()) {
        p.drawStaticText(box.topLeft(), laidOut);
    } else if (!p.hasClipping()) {
        // With no earlier clip to preserve, switching clipping off is enough; the branch below
        // must restore one.
        p.setClipRect(box);
        p.drawStaticText(box.topLeft(), laidOut);
        p.setClipping(false);
    } else {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        p.drawStaticText(box.topLeft(), laidOut);
        p.restore();
    }
}
