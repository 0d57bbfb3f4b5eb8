#include "app/UserDialogs.h"

#include "app/MainServices.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class TQtDialogs : public TUserDialogs {
public:
    void ShowError(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QString(), text, QMessageBox::Ok);
    }
    void ShowInfo(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QString(), text, QMessageBox::Ok);
    }
    QString GetOpenFileName(QWidget* parent, const TFileDialogRequest& r) override {
        return Run(parent, r, QFileDialog::AcceptOpen);
    }
    QString GetSaveFileName(QWidget* parent, const TFileDialogRequest& r) override {
        return Run(parent, r, QFileDialog::AcceptSave);
    }

private:
    static QString Run(QWidget* parent, const TFileDialogRequest& r, QFileDialog::AcceptMode mode) {
        QFileDialog dialog(parent, r.Title);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        dialog.setNameFilter(r.Filter);
        dialog.setDefaultSuffix(r.DefaultSuffix);
        if (!r.FileName.isEmpty())
            dialog.selectFile(r.FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    }
};

TQtDialogs gQtDialogs;
TUserDialogs* gDialogs = nullptr;

} // namespace

TUserDialogs& UserDialogs() {
    return gDialogs ? *gDialogs : gQtDialogs;
}

void SetUserDialogs(TUserDialogs* dialogs) {
    gDialogs = dialogs;
}

QString GetSharedOpenFileName(TMainServices& services, QWidget* parent, TFileDialogRequest request) {
    request.FileName = services.OpenDialogFileName();
    const QString chosen = UserDialogs().GetOpenFileName(parent, request);
    if (!chosen.isEmpty())
        services.OpenDialogFileName() = chosen;
    return chosen;
}
