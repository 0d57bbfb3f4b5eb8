#pragma once
// The protocol window: one line per notable event, at most 256 lines.

#include "app/ChildForm.h"

#include <QStringList>
#include <QTimer>

class TLineLog;

class TProtokollForm : public TChildForm {
    Q_OBJECT
public:
    static constexpr int MaxLines = 256;

    explicit TProtokollForm(TMainServices& services, QWidget* parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TProtokollForm"); }

    // Appends a line, dropping the oldest once MaxLines are held. The lines
    // reach the memo together at the next display frame.
    void AddLine(const QString& line);
    // Both show every line added so far, those waiting for the frame included.
    QStringList Lines();
    TLineLog* Memo();

private:
    void ShowPending();

    TLineLog* FMemo;
    QStringList FPending;
    QTimer FShowTimer;
};

class TChildWindowRegistry;
// Registers TProtokollForm.
void RegisterProtokollWindow(TChildWindowRegistry& registry);
