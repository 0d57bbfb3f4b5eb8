#include "app/UserDialogs.h"

#include "app/MainServices.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QString RunFileDialog(QWidget* parent, const TFileDialogRequest& r, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, r.Title);
    dialog.setAcceptMode(mode);
    // The shared dialogs ask nothing before writing over a file, and a typed
    // name need not exist: loading an instrument file that is not there gives
    // its defaults, every caller handles a file it cannot read.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(r.Filter);
    dialog.setDefaultSuffix(r.DefaultSuffix);
    if (!r.FileName.isEmpty())
        dialog.selectFile(r.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

void TQtUserDialogs::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QString(), text, QMessageBox::Ok);
}

void TQtUserDialogs::ShowInfo(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QString(), text, QMessageBox::Ok);
}

QString TQtUserDialogs::GetOpenFileName(QWidget* parent, const TFileDialogRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString TQtUserDialogs::GetSaveFileName(QWidget* parent, const TFileDialogRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

int TQtUserDialogs::RunDialog(QDialog& dialog) {
    return dialog.exec();
}

QString GetSharedOpenFileName(TMainServices& services, QWidget* parent, TFileDialogRequest request) {
    request.FileName = services.OpenDialogFileName();
    const QString chosen = services.Dialogs().GetOpenFileName(parent, request);
    if (!chosen.isEmpty())
        services.OpenDialogFileName() = chosen;
    return chosen;
}
