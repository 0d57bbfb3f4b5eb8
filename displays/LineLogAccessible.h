#pragma once
// What screen readers and desktop test tools see of a TLineLog: one
// read-only, multi-line text, its lines joined by line ends, with the
// selected lines as its selection and warnings and errors in their colour.
// The joined text is built only when asked for and kept until the lines
// change; events go out once per batch of lines, and only once a tool has
// asked for the log.

#include "app/core/LogLines.h"

#include <QAccessibleWidget>
#include <vector>

class TLineLog;

// Makes TLineLog widgets use TLineLogAccessible; once per process.
void InstallLineLogAccessible();

class TLineLogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TLineLogAccessible(TLineLog* log);

    // Tell listeners what changed: before is a copy of the lines taken just
    // before the change.
    static void LinesChanged(TLineLog* log, const TLogLines& before);
    static void SelectionChanged(TLineLog* log);
    // Where the events go (QAccessible::updateAccessibility); tests listen
    // here, as the toolkit drops events while no assistive tool runs.
    using TEventSink = void (*)(QAccessibleEvent* event);
    static TEventSink SetEventSink(TEventSink sink);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    using QAccessibleWidget::text;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TLineLog* Log() const;
    // The joined text and where each line starts in it, up to date.
    const QString& Joined() const;
    int LineStart(int line) const;
    int LineEnd(int line) const;
    int LineOfOffset(int offset) const;

    mutable QString FJoined;
    mutable std::vector<int> FStarts;
    mutable uint64_t FRevision = ~uint64_t(0);
};
