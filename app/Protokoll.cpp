#include "app/Protokoll.h"

#include "app/ChildWindowRegistry.h"
#include "displays/LineLog.h"
#include "displays/RepaintThrottle.h"

#include <algorithm>

TProtokollForm::TProtokollForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, tr("Protokoll"), parent), FMemo(new TLineLog(MaxLines, MaxNotableLines, this)) {
    FShowTimer.setSingleShot(true);
    FShowTimer.setTimerType(Qt::PreciseTimer);
    connect(&FShowTimer, &QTimer::timeout, this, &TProtokollForm::ShowPending);
    FMemo->setAccessibleName(tr("Protokoll"));
    setWidget(FMemo);
    // Wide enough for a database's diagnostics with its path (the main
    // window keeps it inside its area).
    resize(std::max(420, FMemo->fontMetrics().averageCharWidth() * 120), 260);
}

void TProtokollForm::AddLine(const QString& line, TLogLineKind kind) {
    // Automatic sending adds hundreds of lines a second: one append per
    // frame instead of one per line, each of which would move the view.
    FPending.Append(line, kind);
    // Bounded while the frame is late (a long repaint, a modal dialog).
    if (FPending.Size() > 2 * (MaxLines + MaxNotableLines))
        FPending.Trim();
    if (!FShowTimer.isActive())
        FShowTimer.start(TRepaintThrottle::MsToNextFrame());
}

void TProtokollForm::ShowPending() {
    FShowTimer.stop();
    if (FPending.IsEmpty())
        return;
    FMemo->AddLines(FPending);
    FPending.Clear();
}

TLineLog* TProtokollForm::Memo() {
    ShowPending();
    return FMemo;
}

QStringList TProtokollForm::Lines() {
    ShowPending();
    return FMemo->Lines();
}

void RegisterProtokollWindow(TChildWindowRegistry& registry) {
    registry.Register({QStringLiteral("TProtokollForm"), false,
                       [](TMainServices& services) -> TChildForm* { return new TProtokollForm(services); }});
}
