#include "app/ChildForm.h"

#include "app/MainServices.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>

TChildForm::TChildForm(TMainServices& services, const QString& caption, QWidget* parent)
    : QMdiSubWindow(parent), FServices(services) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    FMenuEntry = FServices.AddWindowMenuEntry(this);
}

void TChildForm::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    if (FMenuEntry)
        FMenuEntry->setText(caption);
}

void TChildForm::FormShow() {
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowActive);
    show();
    raise();
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
}

void TChildForm::closeEvent(QCloseEvent* event) {
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && FMenuEntry) {
        FServices.RemoveWindowMenuEntry(FMenuEntry);
        FMenuEntry = nullptr;
    }
}
