#include "filters/FilterBar.h"

#include "filters/FilterEdit.h"
#include "filters/core/FilterVocabulary.h"
#include "signals/core/DatabaseSet.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

QString FilterSyntaxHelp() {
    return QCoreApplication::translate(
        "TFilterBar", "Filter (Eingabetaste übernimmt):\n"
                      "100, 200-2FF, 18FF0000/1FFF0000 – IDs hexadezimal, Bereich, ID/Maske\n"
                      "!7DF oder block 7DF – zurückhalten\n"
                      "msg:Engine* – Botschaften der Datenbank (* und ?)\n"
                      "EngineRPM > 3000, Gear == \"R\" – Signalbedingungen\n"
                      "data:11 22 ?? 44 – Datenbytes (bis 64)\n"
                      "@2, @PT, ch:Chassis – Kanal (Nummer ab 1 oder Name)\n"
                      "type:fd, type:brs, type:esi, type:tx – Art der Nachricht\n"
                      "„,“ oder „or“ trennt Einträge, „and“ verknüpft, „not“ verneint");
}

TFilterBar::TFilterBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(1);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(tr("Filter:"));
    FEdit = new TFilterEdit;
    FEdit->setPlaceholderText(tr("z. B. 100-1FF, !150, msg:Engine*, EngineRPM > 3000"));
    FEdit->setToolTip(FilterSyntaxHelp());
    caption->setBuddy(FEdit);
    FStatus = new QLabel;
    row->addWidget(caption);
    row->addWidget(FEdit, 1);
    row->addWidget(FStatus);
    layout->addLayout(row);
    // Under the field, so a long message never widens the window.
    FErrorLabel = new QLabel;
    FErrorLabel->setWordWrap(true);
    FErrorLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
    FErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FErrorLabel->hide();
    layout->addWidget(FErrorLabel);
    connect(FEdit, &QLineEdit::returnPressed, this, [this] { Apply(FEdit->text()); });
    connect(FEdit, &QLineEdit::textChanged, this, [this] {
        CompileTyped();
        ShowStatus();
    });
    FEdit->SetVocabulary(FilterVocabulary(nullptr));
    ShowStatus();
}

void TFilterBar::SetDatabases(const TDatabaseSet* databases) {
    FDatabases = databases;
    Recompiled();
}

void TFilterBar::SetChannels(const QStringList& names) {
    if (names == FChannels)
        return;
    FChannels = names;
    Recompiled();
}

void TFilterBar::Recompiled() {
    FEdit->SetVocabulary(FilterVocabulary(FDatabases, FChannels));
    Compile();
    CompileTyped();
    ShowStatus();
    emit FilterChanged();
}

void TFilterBar::CompileTyped() {
    // Said at once what is wrong with the text typed, before it is taken.
    if (FEdit->text().trimmed() != FAppliedText.trimmed())
        TFrameFilter::Compile(FEdit->text(), FDatabases, FTypedError, FChannels);
    else
        FTypedError = TFilterError();
}

void TFilterBar::Apply(const QString& text) {
    if (FEdit->text() != text)
        FEdit->setText(text);
    FAppliedText = text.trimmed();
    FTypedError = TFilterError();
    FHeldBack = 0;
    Compile();
    if (!FError.Ok())
        FEdit->setCursorPosition(FError.Position);
    ShowStatus();
    emit FilterChanged();
}

void TFilterBar::Compile() {
    FFilter = TFrameFilter::Compile(FAppliedText, FDatabases, FError, FChannels);
}

void TFilterBar::SetHeldBack(uint64_t count) {
    if (count == FHeldBack)
        return;
    FHeldBack = count;
    ShowStatus();
}

void TFilterBar::SetNote(const QString& note) {
    if (note == FNote)
        return;
    FNote = note;
    ShowStatus();
}

void TFilterBar::ShowStatus() {
    const bool typing = FEdit->text().trimmed() != FAppliedText;
    const TFilterError& error = typing ? FTypedError : FError;
    QString text;
    if (typing && error.Ok())
        text = tr("Eingabetaste übernimmt den Filter.");
    else if (!typing && FFilter.Active())
        text = tr("Zurückgehalten: %1").arg(QLocale().toString(qulonglong(FHeldBack)));
    if (!typing && !FNote.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) + FNote;
    FStatus->setText(text);
    FEdit->SetFaulty(!error.Ok());
    FErrorLabel->setText(typing ? error.ToString() : tr("Filter nicht wirksam – %1").arg(error.ToString()));
    FErrorLabel->setVisible(!error.Ok());
    // A faulty filter in effect holds nothing back: say so where it is typed.
    FEdit->setToolTip(!FError.Ok() ? tr("Der Filter ist fehlerhaft und nicht wirksam:\n%1\n\n%2")
                                         .arg(FError.ToString(), FilterSyntaxHelp())
                                   : FilterSyntaxHelp());
}
