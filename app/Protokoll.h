#pragma once
// The protocol window: one line per notable event, at most 256 lines.

#include "app/ChildForm.h"

class QPlainTextEdit;

class TProtokollForm : public TChildForm {
    Q_OBJECT
public:
    static constexpr int MaxLines = 256;

    explicit TProtokollForm(TMainServices& services, QWidget* parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TProtokollForm"); }

    // Appends a line, dropping the oldest once MaxLines are held.
    void AddLine(const QString& line);
    QStringList Lines() const;

    QPlainTextEdit* Memo() const { return FMemo; }

private:
    QPlainTextEdit* FMemo;
};

class TChildWindowRegistry;
// Registers TProtokollForm.
void RegisterProtokollWindow(TChildWindowRegistry& registry);
