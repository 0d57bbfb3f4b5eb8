#pragma once
// The application's own pictures, drawn once at start-up.

#include "app/PictureNames.h"

#include <QIcon>
#include <QPixmap>
#include <vector>

class TPictureLists {
public:
    TPictureLists();

    // By TToolPicture, TButtonPicture and TCheckerPicture.
    const QPixmap& ToolImage(int index) const { return FTool.at(index); }
    QIcon ButtonIcon(int index) const;
    const QPixmap& ButtonImage(int index) const { return FButton.at(index); }
    // Connection panel (24 x 16): 0 not connected, 1 connected, 2 running.
    const QPixmap& UsbImage(int index) const { return FUsb.at(index); }
    const QPixmap& CheckerImage(int index) const { return FChecker.at(index); }

    // Application icon and Info logo (161 x 121).
    static QIcon AppIcon();
    static QPixmap Logo();

private:
    std::vector<QPixmap> FTool, FButton, FUsb, FChecker;
};
