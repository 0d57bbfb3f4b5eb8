#pragma once
// Counts the paint events of the widgets it is installed on as event filter.

#include <QEvent>
#include <QObject>

class PaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};
