#pragma once
// The application's own pictures, drawn once at start-up.

#include <QIcon>
#include <QPixmap>
#include <vector>

class TPictureLists {
public:
    // Tool bar pictures (32 x 32): 0 disconnected plug, 1 connected plug,
    // 2 settings, 3 open, 4 receive list, 5 analog instrument, 6 oscillogram,
    // 7 bit indicator, 8 value display, 9 send list.
    enum { ToolImageCount = 10 };
    // Button pictures (32 x 16, picture left-aligned in 16 x 16): 0 OK,
    // 1 cancel/clear, 2 add, 3 remove, 4 save, 5 load, 6 connect,
    // 7 settings, 8 info, 9 window, 10 exit, 11 counters, 12 configure.
    enum { ButtonImageCount = 13 };

    TPictureLists();

    const QPixmap& ToolImage(int index) const { return FTool.at(index); }
    QIcon ButtonIcon(int index) const;
    const QPixmap& ButtonImage(int index) const { return FButton.at(index); }
    // Connection panel (24 x 16): 0 not connected, 1 connected, 2 running.
    const QPixmap& UsbImage(int index) const { return FUsb.at(index); }
    // 12 x 12: 0 empty box, 1 check mark, 2 "T", 3 "R", 4 "A".
    const QPixmap& CheckerImage(int index) const { return FChecker.at(index); }

    // Application icon and Info logo (161 x 121).
    static QIcon AppIcon();
    static QPixmap Logo();

private:
    std::vector<QPixmap> FTool, FButton, FUsb, FChecker;
};
