#include "filters/FilterEdit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>

namespace {
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u':' || c == u'@' || c == u'-';
}
} // namespace

TFilterEdit::TFilterEdit(QWidget* parent) : QLineEdit(parent) {
    FWords = new QStringListModel(this);
    FCompleter = new QCompleter(FWords, this);
    FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    FCompleter->setCompletionMode(QCompleter::PopupCompletion);
    FCompleter->setFilterMode(Qt::MatchStartsWith);
    FCompleter->setWidget(this);
    connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this,
            &TFilterEdit::InsertCompletion);
    connect(this, &QLineEdit::textEdited, this, &TFilterEdit::OfferCompletion);
}

void TFilterEdit::SetVocabulary(const QStringList& words) {
    FWords->setStringList(words);
}

void TFilterEdit::SetFaulty(bool faulty) {
    if (faulty == FFaulty)
        return;
    FFaulty = faulty;
    setStyleSheet(faulty ? QStringLiteral("QLineEdit { background: #ffd8d8; }") : QString());
}

QString TFilterEdit::WordBeforeCursor(int& start) const {
    const QString& t = text();
    const int end = cursorPosition();
    start = end;
    while (start > 0 && IsNameChar(t[start - 1]))
        --start;
    return t.mid(start, end - start);
}

void TFilterEdit::OfferCompletion() {
    int start;
    const QString word = WordBeforeCursor(start);
    // Numbers are identifiers or values, never names worth offering.
    if (word.isEmpty() || word[0].isDigit() || FWords->rowCount() == 0) {
        FCompleter->popup()->hide();
        return;
    }
    FCompleter->setCompletionPrefix(word);
    if (FCompleter->completionCount() == 0 ||
        (FCompleter->completionCount() == 1 &&
         FCompleter->currentCompletion().compare(word, Qt::CaseInsensitive) == 0)) {
        FCompleter->popup()->hide();
        return;
    }
    QRect r = cursorRect();
    r.setWidth(FCompleter->popup()->sizeHintForColumn(0) +
               FCompleter->popup()->verticalScrollBar()->sizeHint().width());
    FCompleter->complete(r);
}

void TFilterEdit::InsertCompletion(const QString& word) {
    int start;
    WordBeforeCursor(start);
    QString t = text();
    const int end = cursorPosition();
    t.replace(start, end - start, word);
    setText(t);
    setCursorPosition(start + int(word.size()));
    emit textEdited(text());
}

void TFilterEdit::keyPressEvent(QKeyEvent* event) {
    // While the list is open, its keys choose a word instead of acting on the line.
    if (FCompleter->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            event->ignore();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}
