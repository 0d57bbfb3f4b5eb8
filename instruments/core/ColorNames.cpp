#include "instruments/core/ColorNames.h"

#include <QCoreApplication>

namespace {

struct TColorCaption {
    TColor Value;
    const char* Caption;
};

constexpr TColorCaption Captions[] = {
    {0x000000, QT_TRANSLATE_NOOP("ColorNames", "Schwarz")},
    {0x000080, QT_TRANSLATE_NOOP("ColorNames", "Kastanienbraun")},
    {0x008000, QT_TRANSLATE_NOOP("ColorNames", "Grün")},
    {0x008080, QT_TRANSLATE_NOOP("ColorNames", "Oliv")},
    {0x800000, QT_TRANSLATE_NOOP("ColorNames", "Marineblau")},
    {0x800080, QT_TRANSLATE_NOOP("ColorNames", "Purpur")},
    {0x808000, QT_TRANSLATE_NOOP("ColorNames", "Blaugrün")},
    {0x808080, QT_TRANSLATE_NOOP("ColorNames", "Grau")},
    {0xC0C0C0, QT_TRANSLATE_NOOP("ColorNames", "Silber")},
    {0x0000FF, QT_TRANSLATE_NOOP("ColorNames", "Rot")},
    {0x00FF00, QT_TRANSLATE_NOOP("ColorNames", "Hellgrün")},
    {0x00FFFF, QT_TRANSLATE_NOOP("ColorNames", "Gelb")},
    {0xFF0000, QT_TRANSLATE_NOOP("ColorNames", "Blau")},
    {0xFF00FF, QT_TRANSLATE_NOOP("ColorNames", "Fuchsia")},
    {0xFFFF00, QT_TRANSLATE_NOOP("ColorNames", "Aqua")},
    {0xFFFFFF, QT_TRANSLATE_NOOP("ColorNames", "Weiß")},
    {0xC0DCC0, QT_TRANSLATE_NOOP("ColorNames", "Blassgrün")},
    {0xF0CAA6, QT_TRANSLATE_NOOP("ColorNames", "Himmelblau")},
    {0xF0FBFF, QT_TRANSLATE_NOOP("ColorNames", "Creme")},
    {0xA4A0A0, QT_TRANSLATE_NOOP("ColorNames", "Mittelgrau")},
    {SystemColorFlag | 0, QT_TRANSLATE_NOOP("ColorNames", "Bildlaufleiste")},
    {SystemColorFlag | 1, QT_TRANSLATE_NOOP("ColorNames", "Desktop")},
    {SystemColorFlag | 2, QT_TRANSLATE_NOOP("ColorNames", "Aktive Titelleiste")},
    {SystemColorFlag | 3, QT_TRANSLATE_NOOP("ColorNames", "Inaktive Titelleiste")},
    {SystemColorFlag | 4, QT_TRANSLATE_NOOP("ColorNames", "Menü")},
    {SystemColorFlag | 5, QT_TRANSLATE_NOOP("ColorNames", "Fenster")},
    {SystemColorFlag | 6, QT_TRANSLATE_NOOP("ColorNames", "Fensterrahmen")},
    {SystemColorFlag | 7, QT_TRANSLATE_NOOP("ColorNames", "Menütext")},
    {SystemColorFlag | 8, QT_TRANSLATE_NOOP("ColorNames", "Fenstertext")},
    {SystemColorFlag | 9, QT_TRANSLATE_NOOP("ColorNames", "Titeltext")},
    {SystemColorFlag | 10, QT_TRANSLATE_NOOP("ColorNames", "Aktiver Rahmen")},
    {SystemColorFlag | 11, QT_TRANSLATE_NOOP("ColorNames", "Inaktiver Rahmen")},
    {SystemColorFlag | 12, QT_TRANSLATE_NOOP("ColorNames", "Arbeitsbereich")},
    {SystemColorFlag | 13, QT_TRANSLATE_NOOP("ColorNames", "Markierung")},
    {SystemColorFlag | 14, QT_TRANSLATE_NOOP("ColorNames", "Markierter Text")},
    {SystemColorFlag | 15, QT_TRANSLATE_NOOP("ColorNames", "Schaltfläche")},
    {SystemColorFlag | 16, QT_TRANSLATE_NOOP("ColorNames", "Schaltflächenschatten")},
    {SystemColorFlag | 17, QT_TRANSLATE_NOOP("ColorNames", "Grauer Text")},
    {SystemColorFlag | 18, QT_TRANSLATE_NOOP("ColorNames", "Schaltflächentext")},
    {SystemColorFlag | 19, QT_TRANSLATE_NOOP("ColorNames", "Inaktiver Titeltext")},
    {SystemColorFlag | 20, QT_TRANSLATE_NOOP("ColorNames", "Schaltflächenlicht")},
    {SystemColorFlag | 21, QT_TRANSLATE_NOOP("ColorNames", "3D-Dunkelschatten")},
    {SystemColorFlag | 22, QT_TRANSLATE_NOOP("ColorNames", "3D-Licht")},
    {SystemColorFlag | 23, QT_TRANSLATE_NOOP("ColorNames", "Quickinfo-Text")},
    {SystemColorFlag | 24, QT_TRANSLATE_NOOP("ColorNames", "Quickinfo-Hintergrund")},
    {SystemColorFlag | 27, QT_TRANSLATE_NOOP("ColorNames", "Verlauf aktive Titelleiste")},
    {SystemColorFlag | 28, QT_TRANSLATE_NOOP("ColorNames", "Verlauf inaktive Titelleiste")},
};

} // namespace

QString ColorCaption(TColor color) {
    for (const TColorCaption& c : Captions)
        if (c.Value == color)
            return QCoreApplication::translate("ColorNames", c.Caption);
    return ColorDisplayName(color);
}
