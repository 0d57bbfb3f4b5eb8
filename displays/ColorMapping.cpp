#include "displays/ColorMapping.h"

namespace {

QColor SystemColor(unsigned index, const QPalette& p) {
    using R = QPalette::ColorRole;
    switch (index) {
    case 0:  // scroll bar
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
        return p.color(R::Button);
    case 1:  // desktop background
    case 4:  // menu
    case 30: // menu bar
        return p.color(R::Window);
    case 2:  // active caption
    case 13: // highlight
    case 29: // menu highlight
        return p.color(QPalette::Active, R::Highlight);
    case 3:  // inactive caption
    case 28: // gradient inactive caption
        return p.color(QPalette::Inactive, R::Highlight);
    case 5: // window
        return p.color(R::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return p.color(R::Shadow);
    case 7: // menu text
        return p.color(R::WindowText);
    case 8: // window text
        return p.color(R::Text);
    case 9:  // caption text
    case 14: // highlighted text
        return p.color(QPalette::Active, R::HighlightedText);
    case 19: // inactive caption text
        return p.color(QPalette::Inactive, R::HighlightedText);
    case 12: // application work space
        return p.color(R::Dark);
    case 16: // button shadow
        return p.color(R::Mid);
    case 17: // grey text
        return p.color(QPalette::Disabled, R::Text);
    case 18: // button text
        return p.color(R::ButtonText);
    case 20: // button highlight
        return p.color(R::Light);
    case 22: // 3D light
        return p.color(R::Midlight);
    case 23: // info text
        return p.color(R::ToolTipText);
    case 24: // info background
        return p.color(R::ToolTipBase);
    case 26: // hot light
        return p.color(R::Link);
    case 27: // gradient active caption
        return p.color(QPalette::Active, R::Highlight).lighter(150);
    default:
        return p.color(R::Window);
    }
}

} // namespace

QColor ToQColor(TColor color, const QPalette& palette) {
    if (IsSystemColor(color))
        return SystemColor(color & 0xFFu, palette);
    if (color == ColorNone)
        return QColor(Qt::transparent);
    if (color == ColorDefault)
        return palette.color(QPalette::Window);
    return QColor(int(color & 0xFFu), int((color >> 8) & 0xFFu), int((color >> 16) & 0xFFu));
}

TColor FromQColor(const QColor& color) {
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}
