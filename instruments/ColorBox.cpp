#include "instruments/ColorBox.h"

#include "displays/ColorMapping.h"
#include "instruments/core/ColorNames.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int ColorRole = Qt::UserRole + 1;

QIcon Swatch(TColor color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}
} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    int count = 0;
    const TColorName* standard = StandardColorNames(count);
    for (int i = 0; i < count; ++i)
        AddColorEntry(standard[i].Value, ColorCaption(standard[i].Value));
    const TColorName* system = SystemColorNames(count);
    for (int i = 0; i < count; ++i)
        AddColorEntry(system[i].Value, ColorCaption(system[i].Value));
    SetColor(0);
}

void TColorBox::AddColorEntry(TColor color, const QString& name) {
    addItem(Swatch(color), name);
    setItemData(this->count() - 1, QVariant::fromValue<uint>(color), ColorRole);
}

int TColorBox::IndexOfColor(TColor color) const {
    for (int i = 0; i < count(); ++i)
        if (itemData(i, ColorRole).toUInt() == color)
            return i;
    return -1;
}

TColor TColorBox::Color() const {
    const int index = currentIndex();
    return index < 0 ? 0 : itemData(index, ColorRole).toUInt();
}

void TColorBox::SetColor(TColor color) {
    int index = IndexOfColor(color);
    if (index < 0) {
        const QString name = ColorToString(color);
        if (FCustomIndex < 0) {
            AddColorEntry(color, name);
            FCustomIndex = count() - 1;
        } else {
            setItemText(FCustomIndex, name);
            setItemIcon(FCustomIndex, Swatch(color));
            setItemData(FCustomIndex, QVariant::fromValue<uint>(color), ColorRole);
        }
        index = FCustomIndex;
    }
    setCurrentIndex(index);
}
