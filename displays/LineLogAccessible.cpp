#include "displays/LineLogAccessible.h"

#include "displays/LineLog.h"

#include <QAccessible>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace {

QAccessibleInterface* LineLogFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TLineLog") && object && object->isWidgetType())
        return new TLineLogAccessible(static_cast<TLineLog*>(object));
    return nullptr;
}

TLineLogAccessible::TEventSink EventSink = &QAccessible::updateAccessibility;

// Length of lines first..last-1 joined, with the line end after each.
int JoinedLength(const TLogLines& lines, qsizetype first, qsizetype last) {
    int length = 0;
    for (qsizetype i = first; i < last; ++i)
        length += int(lines.Text(i).size()) + 1;
    return length;
}

} // namespace

void InstallLineLogAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(LineLogFactory);
        return true;
    }();
    (void)installed;
}

TLineLogAccessible::TEventSink TLineLogAccessible::SetEventSink(TEventSink sink) {
    return std::exchange(EventSink, sink);
}

TLineLogAccessible::TLineLogAccessible(TLineLog* log) : QAccessibleWidget(log, QAccessible::EditableText) {
    log->FWatched = true;
}

TLineLog* TLineLogAccessible::Log() const {
    return static_cast<TLineLog*>(widget());
}

void TLineLogAccessible::LinesChanged(TLineLog* log, const TLogLines& before) {
    const TLogLines& now = log->Entries();
    // The old lines still held, and whether they are the old ones' tail, as
    // when routine lines go from the top.
    const qsizetype keptOld = now.IndexOf(before.NextNumber());
    const qsizetype firstKept = before.Size() - keptOld;
    const bool tail = keptOld == 0 || before.Number(firstKept) == now.Number(0);
    if (!tail) {
        QAccessibleTextUpdateEvent update(log, 0, before.Texts().join(QLatin1Char('\n')),
                                          now.Texts().join(QLatin1Char('\n')));
        EventSink(&update);
        return;
    }
    if (firstKept > 0) {
        QString removed = before.Texts().mid(0, firstKept).join(QLatin1Char('\n'));
        if (keptOld > 0)
            removed += QLatin1Char('\n');
        QAccessibleTextRemoveEvent remove(log, 0, removed);
        EventSink(&remove);
    }
    QString inserted = now.Texts().mid(keptOld).join(QLatin1Char('\n'));
    if (inserted.isEmpty())
        return;
    int at = 0;
    if (keptOld > 0) {
        at = JoinedLength(now, 0, keptOld) - 1;
        inserted.prepend(QLatin1Char('\n'));
    }
    QAccessibleTextInsertEvent insert(log, at, inserted);
    EventSink(&insert);
}

void TLineLogAccessible::SelectionChanged(TLineLog* log) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(log);
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    if (!text)
        return;
    int start = text->cursorPosition(), end = start;
    if (text->selectionCount() > 0)
        text->selection(0, &start, &end);
    QAccessibleTextSelectionEvent selection(log, start, end);
    EventSink(&selection);
    QAccessibleTextCursorEvent cursor(log, text->cursorPosition());
    EventSink(&cursor);
}

QAccessible::State TLineLogAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void* TLineLogAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

const QString& TLineLogAccessible::Joined() const {
    const TLineLog* log = Log();
    if (FRevision != log->Revision()) {
        FRevision = log->Revision();
        const QStringList& lines = log->Lines();
        FJoined = lines.join(QLatin1Char('\n'));
        FStarts.resize(std::size_t(lines.size()));
        int at = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            FStarts[std::size_t(i)] = at;
            at += int(lines[i].size()) + 1;
        }
    }
    return FJoined;
}

int TLineLogAccessible::LineStart(int line) const {
    Joined();
    return line >= 0 && std::size_t(line) < FStarts.size() ? FStarts[std::size_t(line)] : 0;
}

int TLineLogAccessible::LineEnd(int line) const {
    return LineStart(line) + int(Log()->Lines().value(line).size());
}

int TLineLogAccessible::LineOfOffset(int offset) const {
    Joined();
    if (FStarts.empty())
        return -1;
    const auto after = std::upper_bound(FStarts.begin(), FStarts.end(), std::max(0, offset));
    return int(after - FStarts.begin()) - 1;
}

void TLineLogAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    int first, last;
    if (selectionIndex != 0 || !Log()->Selection(first, last))
        return;
    *startOffset = LineStart(first);
    *endOffset = LineEnd(last);
}

int TLineLogAccessible::selectionCount() const {
    int first, last;
    return Log()->Selection(first, last) ? 1 : 0;
}

void TLineLogAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TLineLogAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        Log()->ClearSelection();
}

void TLineLogAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    // Whole lines, as the mouse selects them.
    const int first = LineOfOffset(std::min(startOffset, endOffset));
    const int last = LineOfOffset(std::max(startOffset, endOffset) - 1);
    if (first >= 0)
        Log()->SelectLines(first, std::max(first, last));
}

int TLineLogAccessible::cursorPosition() const {
    const int line = Log()->CursorLine();
    return line >= 0 ? LineStart(line) : 0;
}

void TLineLogAccessible::setCursorPosition(int position) {
    const int line = LineOfOffset(position);
    if (line >= 0)
        Log()->SelectLines(line, line);
}

QString TLineLogAccessible::text(int startOffset, int endOffset) const {
    const QString& all = Joined();
    if (endOffset < 0 || endOffset > all.size())
        endOffset = int(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int TLineLogAccessible::characterCount() const {
    return int(Joined().size());
}

QRect TLineLogAccessible::characterRect(int offset) const {
    const int line = LineOfOffset(offset);
    if (line < 0)
        return QRect();
    const TLineLog* log = Log();
    const QString& text = log->Lines()[line];
    const int column = std::clamp(offset - LineStart(line), 0, int(text.size()));
    const QFontMetrics metrics = log->fontMetrics();
    const QRect row = log->LineRect(line);
    const int x = log->TextLeft() + metrics.horizontalAdvance(text.left(column));
    const int width = column < text.size() ? metrics.horizontalAdvance(text.at(column)) : 1;
    return QRect(log->viewport()->mapToGlobal(QPoint(x, row.top())), QSize(width, row.height()));
}

int TLineLogAccessible::offsetAtPoint(const QPoint& point) const {
    const TLineLog* log = Log();
    if (log->Lines().isEmpty())
        return -1;
    const QPoint pos = log->viewport()->mapFromGlobal(point);
    const int line = log->LineAt(pos);
    const QString& text = log->Lines()[line];
    const QFontMetrics metrics = log->fontMetrics();
    int column = 0;
    for (int x = log->TextLeft(); column < text.size(); ++column) {
        x += metrics.horizontalAdvance(text.at(column));
        if (x > pos.x())
            break;
    }
    return LineStart(line) + column;
}

void TLineLogAccessible::scrollToSubstring(int startIndex, int) {
    const int line = LineOfOffset(startIndex);
    if (line >= 0)
        Log()->ShowLine(line);
}

QString TLineLogAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const int line = LineOfOffset(offset);
    if (line < 0) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    const TLineLog* log = Log();
    *startOffset = LineStart(line);
    *endOffset = std::min(LineEnd(line) + 1, characterCount());
    const TLogLineKind kind = log->Entries().Kind(line);
    if (kind == TLogLineKind::Routine)
        return QString();
    const QColor c = TLineLog::KindColor(kind, log->palette());
    // The names and forms of IAccessible2, which the platform bridges translate.
    return QStringLiteral("color:rgb(%1,%2,%3);").arg(c.red()).arg(c.green()).arg(c.blue());
}
