#include "traffic/ProtokollSuche.h"

#include "filters/FilterBar.h"
#include "filters/FilterEdit.h"
#include "filters/core/FilterVocabulary.h"
#include "signals/core/DatabaseSet.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// One slice of the search between two looks at the event queue.
constexpr int SliceMs = 8;
constexpr std::size_t RowsPerStep = 16384;
} // namespace

TProtokollSuche::TProtokollSuche(const TProtokollStore& store, const TProtokollView& view, QWidget* parent)
    : QWidget(parent), FStore(store), FView(view) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* caption = new QLabel(tr("Suchen:"));
    FEdit = new TFilterEdit;
    FEdit->setPlaceholderText(tr("z. B. 7E8, msg:Engine*, data:41 0C"));
    FEdit->setToolTip(tr("Sucht die nächste Zeile, auf die der Ausdruck passt (Eingabetaste, F3; "
                         "zurück mit Umschalt; Esc schließt).") +
                      QStringLiteral("\n\n") + FilterSyntaxHelp());
    caption->setBuddy(FEdit);
    FPreviousBtn = new QPushButton(tr("Zurück"));
    FPreviousBtn->setToolTip(tr("Vorherige Fundstelle (Umschalt+F3)"));
    FNextBtn = new QPushButton(tr("Weiter"));
    FNextBtn->setToolTip(tr("Nächste Fundstelle (F3)"));
    FCancelBtn = new QPushButton(tr("Abbrechen"));
    FCancelBtn->setEnabled(false);
    FStatus = new QLabel;
    layout->addWidget(caption);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FPreviousBtn);
    layout->addWidget(FNextBtn);
    layout->addWidget(FCancelBtn);
    layout->addWidget(FStatus);

    FSliceTimer = new QTimer(this);
    FSliceTimer->setInterval(0);
    connect(FSliceTimer, &QTimer::timeout, this, &TProtokollSuche::Slice);
    connect(FNextBtn, &QPushButton::clicked, this, &TProtokollSuche::FindNext);
    connect(FPreviousBtn, &QPushButton::clicked, this, &TProtokollSuche::FindPrevious);
    connect(FCancelBtn, &QPushButton::clicked, this, &TProtokollSuche::Cancel);
    connect(FEdit, &QLineEdit::textEdited, this, [this] {
        Cancel();
        FEdit->SetFaulty(false);
        FStatus->clear();
    });
    hide();
}

void TProtokollSuche::SetDatabases(const TDatabaseSet* databases) {
    // A running search holds pointers into the old databases.
    Cancel();
    FDatabases = databases;
    FEdit->SetVocabulary(FilterVocabulary(FDatabases, FChannels));
}

void TProtokollSuche::SetChannels(const QStringList& names) {
    Cancel();
    FChannels = names;
    FEdit->SetVocabulary(FilterVocabulary(FDatabases, FChannels));
}

void TProtokollSuche::Open() {
    show();
    FEdit->setFocus(Qt::ShortcutFocusReason);
    FEdit->selectAll();
}

void TProtokollSuche::Close() {
    Cancel();
    hide();
}

void TProtokollSuche::Cancel() {
    if (Running())
        FStatus->setText(tr("Abgebrochen"));
    FSearch.Cancel();
    FSliceTimer->stop();
    FCancelBtn->setEnabled(false);
}

void TProtokollSuche::Find(bool forward) {
    Cancel();
    if (FEdit->text().trimmed().isEmpty()) {
        FStatus->setText(tr("Suchausdruck fehlt"));
        return;
    }
    TFilterError error;
    const TFrameFilter filter = TFrameFilter::Compile(FEdit->text(), FDatabases, error, FChannels);
    FEdit->SetFaulty(!error.Ok());
    if (!error.Ok()) {
        FStatus->setText(error.ToString());
        FEdit->setCursorPosition(error.Position);
        return;
    }
    FSearch.Start(FStore, filter, FStartRow ? FStartRow() : TProtokollSearch::NoRow, forward);
    FCancelBtn->setEnabled(true);
    Slice();
    if (Running())
        FSliceTimer->start();
}

void TProtokollSuche::Slice() {
    QElapsedTimer clock;
    clock.start();
    while (FSearch.Step(FStore, RowsPerStep, &FView) == TProtokollSearch::TState::Running &&
           clock.elapsed() < SliceMs) {
    }
    switch (FSearch.State()) {
    case TProtokollSearch::TState::Running:
        FStatus->setText(tr("Suche … %1 %").arg(int(FSearch.Progress() * 100)));
        return;
    case TProtokollSearch::TState::Found:
        FStatus->setText(FSearch.WentRound() ? tr("Gefunden (Suche am Ende fortgesetzt)") : tr("Gefunden"));
        break;
    case TProtokollSearch::TState::NotFound:
        FStatus->setText(tr("Nicht gefunden"));
        break;
    case TProtokollSearch::TState::Idle:
        break;
    }
    FSliceTimer->stop();
    FCancelBtn->setEnabled(false);
    if (FSearch.State() == TProtokollSearch::TState::Found)
        emit Found(FSearch.FoundSeq());
}

void TProtokollSuche::keyPressEvent(QKeyEvent* event) {
    const bool back = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Find(!back);
        return;
    case Qt::Key_Escape:
        if (Running())
            Cancel();
        else
            Close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
