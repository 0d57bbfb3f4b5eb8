#pragma once
// Draws a cell's text exactly as QPainter::drawText(box, Qt::AlignLeft |
// Qt::AlignTop, text) does, but keeps the laid-out glyphs of texts it has met
// before: a list at a full bus repaints the same few hundred texts 25 times
// a second, and laying each out anew was most of the cost of painting it.

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <optional>

class QPainter;
class QRect;

class TCellTextPainter {
public:
    // Texts kept at most; past that the store starts again, so ever-new
    // texts (time stamps) cannot grow it.
    static constexpr qsizetype MaxTexts = 4096;

    // The painter's pen and font; the text is cut at box's edges where it
    // does not fit, as drawText cuts it.
    void Draw(QPainter& p, const QRect& box, const QString& text);

private:
    QFont FFont;
    // A text met once has no glyphs kept yet: most of those are never met again.
    QHash<QString, std::optional<QStaticText>> FTexts;
};
