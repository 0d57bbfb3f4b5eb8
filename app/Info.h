#pragma once
// Info dialog: title, version and the user guide "readme.txt".

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TRoundLed;
class TUserDialogs;

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    // version: the build's version text ("2.0.0.4"); empty keeps the design
    // text. readmeCandidates: where to look for "readme.txt", first found wins.
    TInfoForm(TUserDialogs& dialogs, const QString& version, const QStringList& readmeCandidates,
              QWidget* parent = nullptr);

    // Whether the user asked not to see the dialog at start any more.
    bool DontShowAgain() const;

    QLabel* VersionLabel;
    QPlainTextEdit* Memo;
    QCheckBox* CheckBox;
    QPushButton* OKBtn;
    TRoundLed* Led; // decoration, dark red

private:
    void LoadReadme(TUserDialogs& dialogs, const QStringList& candidates);
};
