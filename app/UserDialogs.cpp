#include "app/UserDialogs.h"

#include "app/MainServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// The extension a typed name without one gets: the chosen filter's first
// plain pattern ("*.log"), else the caller's default (for "Alle Dateien").
QString SuffixForFilter(const QString& filter, const QString& fallback) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)[ )]"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : fallback;
}

QString RunFileDialog(QWidget* parent, const TFileDialogRequest& r, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, r.Title);
    dialog.setAcceptMode(mode);
    // The shared dialogs ask nothing before writing over a file, and a typed
    // name need not exist: loading an instrument file that is not there gives
    // its defaults, every caller handles a file it cannot read.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(r.Filter);
    // The extension is added below, from the filter chosen when OK was pressed.
    if (!r.FileName.isEmpty())
        dialog.selectFile(r.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString chosen = dialog.selectedFiles().first();
    if (QFileInfo(chosen).suffix().isEmpty()) {
        const QString suffix = SuffixForFilter(dialog.selectedNameFilter(), r.DefaultSuffix);
        if (!suffix.isEmpty())
            chosen += QLatin1Char('.') + suffix;
    }
    return chosen;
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

QStringList TQtUserDialogs::GetOpenFileNames(QWidget* parent, const TFileDialogRequest& request) {
    QFileDialog dialog(parent, request.Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(request.Filter);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString TQtUserDialogs::GetSaveFileName(QWidget* parent, const TFileDialogRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

int TQtUserDialogs::RunDialog(QDialog& dialog) {
    return dialog.exec();
}

bool TQtUserDialogs::RunWithProgress(QWidget* parent, const QString& label,
                                     const std::function<void(const TProgress& progress)>& work) {
    constexpr int Steps = 1000;
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> done{0}, total{0};
    QProgressDialog dialog(label, QCoreApplication::translate("TUserDialogs", "Abbrechen"), 0, Steps, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(300);
    dialog.setValue(0); // starts the minimum duration from now
    QObject::connect(&dialog, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    QEventLoop loop;
    QThread* thread = QThread::create([&] {
        work([&](int64_t d, int64_t t) {
            done = d;
            total = t;
            return !cancel.load();
        });
    });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.wasCanceled())
            cancel = true;
        if (total > 0)
            dialog.setValue(int(done * Steps / total));
    });
    poll.start(100);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return !cancel;
}

QString GetSharedOpenFileName(TMainServices& services, QWidget* parent, TFileDialogRequest request) {
    request.FileName = services.OpenDialogFileName();
    const QString chosen = services.Dialogs().GetOpenFileName(parent, request);
    if (!chosen.isEmpty())
        services.OpenDialogFileName() = chosen;
    return chosen;
}
