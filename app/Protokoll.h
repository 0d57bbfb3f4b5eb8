#pragma once
// The protocol window: one line per notable event. Routine lines ("Senden
// Nr.: 3") are kept up to 256; warnings and errors are marked and kept apart
// from them, up to 256 more, so the line that says why an adapter was lost
// stays however many routine lines follow.

#include "app/ChildForm.h"
#include "app/core/LogLines.h"

#include <QStringList>
#include <QTimer>

class TLineLog;

class TProtokollForm : public TChildForm {
    Q_OBJECT
public:
    static constexpr int MaxLines = 256;
    static constexpr int MaxNotableLines = 256;

    explicit TProtokollForm(TMainServices& services, QWidget* parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TProtokollForm"); }

    // Appends a line, dropping the oldest of its kind beyond the bounds.
    // The lines reach the memo together at the next display frame.
    void AddLine(const QString& line, TLogLineKind kind = TLogLineKind::Routine);
    // Both show every line added so far, those waiting for the frame included.
    QStringList Lines();
    TLineLog* Memo();

private:
    void ShowPending();

    TLineLog* FMemo;
    TLogLines FPending{MaxLines, MaxNotableLines};
    QTimer FShowTimer;
};

class TChildWindowRegistry;
// Registers TProtokollForm.
void RegisterProtokollWindow(TChildWindowRegistry& registry);
