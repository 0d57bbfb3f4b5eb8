#include "app/ChildForm.h"

#include "app/MainServices.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

namespace {
// The toolkit gives a child window's "Close" the platform's close keys, on
// this platform also Ctrl+W, which the main window needs for "Wert Anzeige".
void CloseWithCtrlF4Only(QMenu* systemMenu) {
    if (!systemMenu)
        return;
    const QList<QKeySequence> platformClose = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction* action : systemMenu->actions())
        if (!action->shortcuts().isEmpty() && action->shortcuts() == platformClose)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
}
} // namespace

TChildForm::TChildForm(TMainServices& services, const QString& caption, QWidget* parent)
    : QMdiSubWindow(parent), FServices(services) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    CloseWithCtrlF4Only(systemMenu());
    FMenuEntry = FServices.AddWindowMenuEntry(this);
}

void TChildForm::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    if (FMenuEntry)
        FMenuEntry->setText(caption);
}

void TChildForm::FormShow() {
    // Activated first: the MDI area maximises a window activated while
    // another is maximised, and the window is to end up normal.
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
    // Only a minimised or maximised window changes its state: setting the
    // state of a normal one again makes the MDI area "restore" a geometry it
    // no longer keeps after a maximise, and the window shrinks to its minimum.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        showNormal();
    else
        show();
    raise();
}

void TChildForm::CloseByCommand() {
    FClosingByCommand = true;
    close();
    FClosingByCommand = false;
}

void TChildForm::closeEvent(QCloseEvent* event) {
    if (FCloseOnlyByCommand && !FClosingByCommand) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && FMenuEntry) {
        FServices.RemoveWindowMenuEntry(FMenuEntry);
        FMenuEntry = nullptr;
    }
}
