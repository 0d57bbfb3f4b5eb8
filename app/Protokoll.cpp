#include "app/Protokoll.h"

#include "app/ChildWindowRegistry.h"
#include "displays/QuietScrollBar.h"
#include "displays/RepaintThrottle.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

TProtokollForm::TProtokollForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, QStringLiteral("Protokoll"), parent), FMemo(new QPlainTextEdit(this)) {
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBar(new TQuietScrollBar(Qt::Vertical));
    FMemo->setHorizontalScrollBar(new TQuietScrollBar(Qt::Horizontal));
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document drops its first blocks itself once the cap is reached.
    FMemo->setMaximumBlockCount(MaxLines);
    FShowTimer.setSingleShot(true);
    FShowTimer.setTimerType(Qt::PreciseTimer);
    connect(&FShowTimer, &QTimer::timeout, this, &TProtokollForm::ShowPending);
    setWidget(FMemo);
    resize(420, 260);
}

void TProtokollForm::AddLine(const QString& line) {
    // Automatic sending adds hundreds of lines a second: one append per
    // frame instead of one per line, each of which would lay out the memo.
    FPending << line;
    if (FPending.size() > MaxLines)
        FPending.removeFirst();
    if (!FShowTimer.isActive())
        FShowTimer.start(TRepaintThrottle::MsToNextFrame());
}

void TProtokollForm::ShowPending() {
    FShowTimer.stop();
    if (FPending.isEmpty())
        return;
    FMemo->appendPlainText(FPending.join(QLatin1Char('\n')));
    FPending.clear();
}

QPlainTextEdit* TProtokollForm::Memo() {
    ShowPending();
    return FMemo;
}

QStringList TProtokollForm::Lines() {
    ShowPending();
    QStringList out;
    const QTextDocument* doc = FMemo->document();
    if (doc->isEmpty())
        return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

void RegisterProtokollWindow(TChildWindowRegistry& registry) {
    registry.Register({QStringLiteral("TProtokollForm"), false,
                       [](TMainServices& services) -> TChildForm* { return new TProtokollForm(services); }});
}
