#pragma once
// The send list's rows with the layout in the settings file: "Zeilen=n" and
// one "Zeile<i>=" per row, each in the send-list file's own line format (so
// "Auto" is not kept, as in a saved list). A section without "Zeilen" is a
// window as it was before rows were kept: it starts like a new one.

#include "traffic/core/SendeNachricht.h"

#include <QString>
#include <QStringList>
#include <vector>

void SaveSendListLayout(const std::vector<TSendeNachricht>& rows, QStringList& lines);

struct TSendListLayout {
    bool Present = false;              // the section holds rows at all
    std::vector<TSendeNachricht> Rows; // those read before any fault
    QString Error;                     // what stopped the reading, empty when none
};
TSendListLayout LoadSendListLayout(const QStringList& lines);
