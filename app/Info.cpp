/*
 * Builds the dialog in code and fills it with the text of a readme file. The constructor creates
 * and lays out the widgets, fixes the size, places the window and loads the readme last, as the
 * text goes into a widget made earlier. A readme that cannot be opened is reported through the
 * dialogs object passed in, and the dialog still opens with an empty text area.
 */
#include "app/Info.h"

#include "app/Pictures.h"
#include "app/UserDialogs.h"
#include "displays/RoundLed.h"
#include "logfiles/core/FileErrors.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The window flags ask for a title bar without the usual system menu and close button, so OK is
// the visible way out.
TInfoForm::TInfoForm(TUserDialogs& dialogs, const QString& version, const QStringList& readmeCandidates,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Info"));

    auto* title = new QLabel(QStringLiteral("CAN-Quarvel"));
    QFont titleFont(QStringLiteral("Times New Roman"));
    titleFont.setStyleHint(QFont::Serif);
    titleFont.setPixelSize(32);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* beta = new QLabel(QStringLiteral("Beta"));
    auto* versionCaption = new QLabel(tr("Version :"));
    VersionLabel = new QLabel(version.isEmpty() ? QStringLiteral("VersionLabel") : version);
    for (QLabel* l : {beta, versionCaption, VersionLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    auto* logo = new QLabel;
    logo->setPixmap(TPictureLists::Logo());
    logo->setFixedSize(161, 121);
    Led = new TRoundLed;
    Led->setFixedSize(Led->sizeHint());

    Memo = new QPlainTextEdit;
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CheckBox = new QCheckBox(tr("Nicht mehr beim Programmstart anzeigen"));
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* head = new QGridLayout;
    head->addWidget(logo, 0, 0, 3, 1);
    head->addWidget(title, 0, 1, 1, 2);
    head->addWidget(beta, 0, 3, Qt::AlignBottom);
    head->addWidget(versionCaption, 1, 1);
    head->addWidget(VersionLabel, 1, 2);
    head->addWidget(Led, 1, 3, Qt::AlignRight);
    head->setColumnStretch(2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox);
    bottom->addStretch();
    bottom->addWidget(OKBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Memo, 1);
    layout->addLayout(bottom);
    // The larger of each dimension counts, here 560 by 420. The size has to be set before the move
    // below, which centres the window by its own rect().
    setFixedSize(QSize(461, 261).expandedTo(QSize(560, 420)));
    // Centred on the screen, also when opened over the main window.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LoadReadme(dialogs, readmeCandidates);
}

// The box's state outlives the closing of the dialog, so the caller can ask after it has run, as
// long as the object exists.
bool TInfoForm::DontShowAgain() const {
    return CheckBox->isChecked();
}

void TInfoForm::LoadReadme(TUserDialogs& dialogs, const QStringList& candidates) {
    QString path;
    for (const QString& c : candidates)
        if (QFileInfo::exists(c)) {
            path = c;
            break;
        }
    // With no file found, the first candidate is tried all the same, so that the error message
    // names a concrete path. An empty list leaves the path empty; opening then fails and is
    // reported too.
    if (path.isEmpty() && !candidates.isEmpty())
        path = candidates.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // This dialog is not on screen yet: the box centres on the screen.
        dialogs.ShowError(nullptr, tr("Die Datei \"%1\" kann nicht geöffnet werden.\n%2")
                                       .arg(QDir::toNativeSeparators(path), FileErrorReason(file)));
        return;
    }
    // The bytes are read as UTF-8; text mode has already turned CR LF into plain line feeds.
    Memo->setPlainText(QString::fromUtf8(file.readAll()));
}
