#include "app/Pictures.h"

#include "app/core/ConnectionStatus.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor Ink(0x30, 0x36, 0x40);
const QColor Accent(0x1f, 0x6f, 0xc5);
const QColor Green(0x2e, 0x9d, 0x4a);
const QColor Red(0xc8, 0x3a, 0x32);
const QColor Amber(0xe0, 0x9a, 0x1a);
const QColor Paper(0xfb, 0xfc, 0xfe);

QPixmap Blank(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

QPen Pen(const QColor& c, qreal w) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Plug(QPainter& p, bool connected) {
    // A USB stick: body, connector, and a link mark.
    p.setPen(Pen(Ink, 1.5));
    p.setBrush(connected ? Accent : QColor(0x9a, 0xa3, 0xae));
    p.drawRoundedRect(QRectF(4, 11, 16, 10), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(20, 12.5, 7, 7));
    p.setBrush(Ink);
    p.drawRect(QRectF(22, 14.5, 1.5, 1.5));
    p.drawRect(QRectF(22, 17, 1.5, 1.5));
    p.setPen(Pen(connected ? Green : Red, 2.5));
    if (connected) {
        p.drawLine(QPointF(7, 26), QPointF(11, 30));
        p.drawLine(QPointF(11, 30), QPointF(19, 22));
    } else {
        p.drawLine(QPointF(8, 23), QPointF(16, 31));
        p.drawLine(QPointF(16, 23), QPointF(8, 31));
    }
}

void Gear(QPainter& p, QPointF c, qreal r) {
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a = M_PI * i / teeth;
        const qreal rr = (i % 2) ? r * 0.78 : r;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    path.addEllipse(c, r * 0.35, r * 0.35);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(Pen(Ink, 1.2));
    p.setBrush(QColor(0x8c, 0x96, 0xa3));
    p.drawPath(path);
}

void Folder(QPainter& p, QRectF r) {
    p.setPen(Pen(Ink, 1.2));
    p.setBrush(Amber);
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + 2);
    path.lineTo(r.left() + r.width() * 0.35, r.top() + 2);
    path.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.22);
    path.lineTo(r.right(), r.top() + r.height() * 0.22);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

void List(QPainter& p, bool incoming) {
    p.setPen(Pen(Ink, 1.2));
    p.setBrush(Paper);
    p.drawRect(QRectF(3, 4, 20, 24));
    p.setPen(Pen(Accent, 2));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(7, 10 + i * 5), QPointF(19, 10 + i * 5));
    p.setPen(Pen(incoming ? Green : Red, 2.5));
    const qreal y = 22;
    if (incoming) {
        p.drawLine(QPointF(30, y), QPointF(22, y));
        p.drawLine(QPointF(22, y), QPointF(25.5, y - 3.5));
        p.drawLine(QPointF(22, y), QPointF(25.5, y + 3.5));
    } else {
        p.drawLine(QPointF(21, y), QPointF(30, y));
        p.drawLine(QPointF(30, y), QPointF(26.5, y - 3.5));
        p.drawLine(QPointF(30, y), QPointF(26.5, y + 3.5));
    }
}

void Gauge(QPainter& p) {
    p.setPen(Pen(Ink, 1.5));
    p.setBrush(Paper);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(Pen(Ink, 1.2));
    for (int i = 0; i <= 6; ++i) {
        const qreal a = M_PI * (1.25 - 1.5 * i / 6.0);
        p.drawLine(QPointF(16 + 10 * std::cos(a), 16 - 10 * std::sin(a)),
                   QPointF(16 + 12 * std::cos(a), 16 - 12 * std::sin(a)));
    }
    p.setPen(Pen(Red, 2));
    p.drawLine(QPointF(16, 16), QPointF(23, 9));
    p.setBrush(Ink);
    p.drawEllipse(QPointF(16, 16), 2, 2);
}

void Scope(QPainter& p) {
    p.setPen(Pen(Ink, 1.2));
    p.setBrush(QColor(0x1d, 0x2b, 0x24));
    p.drawRoundedRect(QRectF(2, 5, 28, 22), 2, 2);
    p.setPen(QPen(QColor(0x3b, 0x55, 0x48), 0.8));
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(2 + 7 * i, 6), QPointF(2 + 7 * i, 26));
    p.drawLine(QPointF(3, 16), QPointF(29, 16));
    QPainterPath wave;
    for (int x = 0; x <= 24; ++x) {
        const QPointF pt(4 + x, 16 - 7 * std::sin(x / 24.0 * 2 * M_PI * 1.5));
        x == 0 ? wave.moveTo(pt) : wave.lineTo(pt);
    }
    p.setPen(Pen(QColor(0x5c, 0xe0, 0x7a), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
}

// Axes with two curves of their own colours.
void Curves(QPainter& p) {
    p.setPen(Pen(Ink, 1.4));
    p.drawLine(QPointF(4, 4), QPointF(4, 28));
    p.drawLine(QPointF(4, 28), QPointF(30, 28));
    const QColor colors[] = {Red, Accent};
    for (int c = 0; c < 2; ++c) {
        QPainterPath path;
        for (int x = 0; x <= 24; ++x) {
            const QPointF pt(6 + x,
                             (c ? 18 : 13) - (c ? 6 : 7) * std::sin(x / 24.0 * 2 * M_PI * (c ? 1.0 : 0.6)));
            x == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        p.setPen(Pen(colors[c], 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void Leds(QPainter& p) {
    const QColor colors[] = {Green, Red, Amber};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Pen(Ink, 1.2));
        p.setBrush(colors[i]);
        p.drawEllipse(QRectF(4, 3 + i * 9.5, 7.5, 7.5));
        p.setPen(Pen(Ink, 1.8));
        p.drawLine(QPointF(15, 7 + i * 9.5), QPointF(28, 7 + i * 9.5));
    }
}

void Digits(QPainter& p) {
    p.setPen(Pen(Ink, 1.2));
    p.setBrush(QColor(0x1d, 0x22, 0x28));
    p.drawRoundedRect(QRectF(1, 7, 30, 18), 2, 2);
    p.setPen(Pen(QColor(0xff, 0x5a, 0x3c), 1.8));
    // "42" in segments.
    auto seg = [&p](qreal x, qreal y, bool a, bool b, bool c, bool d, bool e, bool f, bool g) {
        const qreal w = 6, h = 6;
        if (a)
            p.drawLine(QPointF(x, y), QPointF(x + w, y));
        if (b)
            p.drawLine(QPointF(x + w, y), QPointF(x + w, y + h));
        if (c)
            p.drawLine(QPointF(x + w, y + h), QPointF(x + w, y + 2 * h));
        if (d)
            p.drawLine(QPointF(x, y + 2 * h), QPointF(x + w, y + 2 * h));
        if (e)
            p.drawLine(QPointF(x, y + h), QPointF(x, y + 2 * h));
        if (f)
            p.drawLine(QPointF(x, y), QPointF(x, y + h));
        if (g)
            p.drawLine(QPointF(x, y + h), QPointF(x + w, y + h));
    };
    seg(7, 10, false, true, true, false, false, true, true);
    seg(18, 10, true, true, false, true, true, false, true);
}

QPixmap ToolPicture(int index) {
    QPixmap pm = Blank(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case ToolDisconnected:
        Plug(p, false);
        break;
    case ToolConnected:
        Plug(p, true);
        break;
    case ToolSettings:
        Gear(p, QPointF(16, 16), 13);
        break;
    case ToolOpen:
        Folder(p, QRectF(3, 6, 26, 21));
        break;
    case ToolReceiveList:
        List(p, true);
        break;
    case ToolAnalogInstrument:
        Gauge(p);
        break;
    case ToolOscillogram:
        Scope(p);
        break;
    case ToolBitIndicator:
        Leds(p);
        break;
    case ToolValueDisplay:
        Digits(p);
        break;
    case ToolSendList:
        List(p, false);
        break;
    case ToolSignalPlot:
        Curves(p);
        break;
    case ToolRecord: // a recorder's red dot in a ring
        p.setPen(Pen(Ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QRectF(9, 9, 14, 14));
        break;
    }
    return pm;
}

// 16 x 16 symbol in the left half of a 32 x 16 picture.
QPixmap ButtonPicture(int index) {
    QPixmap pm = Blank(32, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case BtnOk:
        p.setPen(Pen(Green, 2.6));
        p.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
        break;
    case BtnCancel: // also "clear"
        p.setPen(Pen(Red, 2.6));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case BtnAdd:
        p.setPen(Pen(Green, 2.6));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case BtnRemove:
        p.setPen(Pen(Red, 2.6));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case BtnSave: // a disk
        p.setPen(Pen(Ink, 1));
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(2, 2, 12, 12), 1.5, 1.5);
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 2, 7, 4.5));
        p.drawRect(QRectF(4.5, 9, 7, 5));
        break;
    case BtnLoad:
        Folder(p, QRectF(1.5, 3, 13, 10.5));
        break;
    case BtnConnect: {
        p.setPen(Pen(Ink, 1.6));
        p.drawLine(QPointF(2, 8), QPointF(6, 8));
        p.drawLine(QPointF(10, 8), QPointF(14, 8));
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(5, 5, 6, 6), 1, 1);
        break;
    }
    case BtnSettings:
        Gear(p, QPointF(8, 8), 6.5);
        break;
    case BtnInfo:
        p.setPen(Pen(Accent, 1.4));
        p.setBrush(Paper);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Pen(Accent, 2));
        p.drawPoint(QPointF(8, 5));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
        break;
    case BtnWindow:
        p.setPen(Pen(Ink, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(2, 3, 12, 10));
        p.fillRect(QRectF(2, 3, 12, 3), Accent);
        break;
    case BtnExit: // a door with an arrow
        p.setPen(Pen(Ink, 1.3));
        p.setBrush(Paper);
        p.drawRect(QRectF(2, 2, 7, 12));
        p.setPen(Pen(Red, 1.8));
        p.drawLine(QPointF(7, 8), QPointF(14, 8));
        p.drawLine(QPointF(14, 8), QPointF(11.5, 5.5));
        p.drawLine(QPointF(14, 8), QPointF(11.5, 10.5));
        break;
    case BtnCounters: // "0"
        p.setPen(Pen(Ink, 1.6));
        p.drawEllipse(QRectF(4.5, 2.5, 7, 11));
        break;
    case BtnConfigure: // a wrench-like gear
        Gear(p, QPointF(8, 8), 6.5);
        p.setPen(Pen(Accent, 2));
        p.drawPoint(QPointF(8, 8));
        break;
    }
    return pm;
}

QPixmap UsbPicture(TConnectionImage state) {
    QPixmap pm = Blank(24, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = state == TConnectionImage::Disconnected ? QColor(0x9a, 0xa3, 0xae) : Accent;
    p.setPen(Pen(Ink, 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 1.5, 1.5);
    p.setBrush(Paper);
    p.drawRect(QRectF(14.5, 5.5, 5, 6));
    // Status dot: red, amber or green.
    const QColor dot = state == TConnectionImage::Disconnected ? Red
                       : state == TConnectionImage::Connected  ? Amber
                                                               : Green;
    p.setBrush(dot);
    p.setPen(Pen(Ink, 0.8));
    p.drawEllipse(QPointF(8, 8.5), 2.6, 2.6);
    return pm;
}

QPixmap CheckerPicture(int index) {
    QPixmap pm = Blank(12, 12);
    QPainter p(&pm);
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 11, 11);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == CheckMark) {
        p.setPen(Pen(Ink, 1.6));
        p.drawLine(QPointF(2.5, 6), QPointF(5, 8.5));
        p.drawLine(QPointF(5, 8.5), QPointF(9.5, 3));
    } else if (index >= CheckLetterT && index <= CheckLetterA) {
        QFont f;
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Ink);
        static const char* letters[] = {"T", "R", "A"};
        p.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, QString::fromLatin1(letters[index - CheckLetterT]));
    }
    return pm;
}

} // namespace

TPictureLists::TPictureLists() {
    for (int i = 0; i < ToolPictureCount; ++i)
        FTool.push_back(ToolPicture(i));
    for (int i = 0; i < ButtonPictureCount; ++i)
        FButton.push_back(ButtonPicture(i));
    for (int i = 0; i <= int(TConnectionImage::Running); ++i)
        FUsb.push_back(UsbPicture(TConnectionImage(i)));
    for (int i = 0; i < CheckerPictureCount; ++i)
        FChecker.push_back(CheckerPicture(i));
}

QIcon TPictureLists::ButtonIcon(int index) const {
    if (index < 0 || index >= int(FButton.size()))
        return QIcon();
    // The symbol sits in the left 16 x 16 of the 32 x 16 picture.
    return QIcon(FButton[index].copy(0, 0, 16, 16));
}

QIcon TPictureLists::AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pm = Blank(size, size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        // Two bus lines with a frame pulse between them.
        p.setPen(Pen(Qt::white, 4));
        p.drawLine(QPointF(10, 22), QPointF(54, 22));
        p.drawLine(QPointF(10, 42), QPointF(54, 42));
        p.setPen(Pen(QColor(0xff, 0xd2, 0x4a), 4));
        QPainterPath pulse;
        pulse.moveTo(10, 32);
        pulse.lineTo(20, 32);
        pulse.lineTo(24, 24);
        pulse.lineTo(30, 40);
        pulse.lineTo(36, 24);
        pulse.lineTo(42, 40);
        pulse.lineTo(46, 32);
        pulse.lineTo(54, 32);
        p.setBrush(Qt::NoBrush);
        p.drawPath(pulse);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap TPictureLists::Logo() {
    QPixmap pm = Blank(161, 121);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(QRect(24, 4, 112, 112), AppIcon().pixmap(128, 128));
    return pm;
}
