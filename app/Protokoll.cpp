#include "app/Protokoll.h"

#include "app/ChildWindowRegistry.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

TProtokollForm::TProtokollForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, QStringLiteral("Protokoll"), parent), FMemo(new QPlainTextEdit(this)) {
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document drops its first block itself once the cap is reached.
    FMemo->setMaximumBlockCount(MaxLines);
    setWidget(FMemo);
    resize(420, 260);
}

void TProtokollForm::AddLine(const QString& line) {
    FMemo->appendPlainText(line);
}

QStringList TProtokollForm::Lines() const {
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
