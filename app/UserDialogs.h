#pragma once
// The one seam through which every window shows message boxes, file
// dialogs and its own modal dialogs. The main window offers it through
// TMainServices; tests hand in their own and answer without a modal window.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QDialog;
class QWidget;
class TMainServices;

struct TFileDialogRequest {
    QString Title;
    QString Filter;        // Qt filter text, e.g. "CSV Dateien (*.csv);;Alle Dateien (*.*)"
    QString DefaultSuffix; // without dot, e.g. "csv"
    QString FileName;      // proposed/initial file name
};

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // Modal error box with one OK button.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // Modal information box with one OK button.
    virtual void ShowInfo(QWidget* parent, const QString& text) = 0;
    // Empty result: the user cancelled.
    virtual QString GetOpenFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
    // Several existing files at once; empty: the user cancelled. By default
    // the one-file dialog.
    virtual QStringList GetOpenFileNames(QWidget* parent, const TFileDialogRequest& request) {
        const QString one = GetOpenFileName(parent, request);
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
    virtual QString GetSaveFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
    // Runs a dialog modally; its result code (QDialog::Accepted on OK).
    virtual int RunDialog(QDialog& dialog) = 0;
    // Runs work off the GUI thread while a modal progress box with label and
    // "Abbrechen" shows after a moment; the windows keep painting. work
    // reports through progress(done, total), which answers false once the
    // user cancelled. False when cancelled.
    using TProgress = std::function<bool(int64_t done, int64_t total)>;
    virtual bool RunWithProgress(QWidget* parent, const QString& label,
                                 const std::function<void(const TProgress& progress)>& work) = 0;
};

// Real modal Qt dialogs.
class TQtUserDialogs : public TUserDialogs {
public:
    void ShowError(QWidget* parent, const QString& text) override;
    void ShowInfo(QWidget* parent, const QString& text) override;
    QString GetOpenFileName(QWidget* parent, const TFileDialogRequest& request) override;
    QStringList GetOpenFileNames(QWidget* parent, const TFileDialogRequest& request) override;
    QString GetSaveFileName(QWidget* parent, const TFileDialogRequest& request) override;
    int RunDialog(QDialog& dialog) override;
    bool RunWithProgress(QWidget* parent, const QString& label,
                         const std::function<void(const TProgress& progress)>& work) override;
};

// The main window's open dialog, shared by all windows: it offers the file
// name it holds from its last use and holds the chosen one afterwards.
QString GetSharedOpenFileName(TMainServices& services, QWidget* parent, TFileDialogRequest request);
