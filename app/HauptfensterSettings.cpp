// The main window and its settings file: the child windows and databases
// restored at the first show, everything written when it closes.
#include "app/ChildWindowRegistry.h"
#include "app/Hauptfenster.h"
#include "app/core/IniFile.h"
#include "app/core/WindowFit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMdiArea>
#include <QScreen>
#include <QShowEvent>

namespace {
const QString ProtocolClass = QStringLiteral("TProtokollForm");
} // namespace

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FRestored && !event->spontaneous()) {
        FRestored = true;
        FitFrameToScreen();
        RestoreChildWindows();
    }
}

void TMainForm::FitFrameToScreen() {
    // The frame is known once the window is shown: a window that fitted the
    // screen by its inside may still stick out by its title bar and lower
    // edge, hiding the status bar. Sideways only its borders may stick out:
    // the window keeps the width the screen gives its inside.
    QScreen* own = screen();
    if (!own || isMaximized() || isFullScreen())
        return;
    const QRect frame = frameGeometry();
    const QSize margins = frame.size() - size();
    const QRect screenArea = own->availableGeometry();
    const int left = geometry().x() - frame.x();
    const QRect area(screenArea.x() - left, screenArea.y(), screenArea.width() + margins.width(),
                     screenArea.height());
    if (area.contains(frame))
        return;
    const QRect fitted =
        FitWindow(frame.x(), frame.y(), frame.width(), frame.height(), area, minimumSize() + margins);
    move(fitted.topLeft()); // a window's position is its frame's
    resize(fitted.size() - margins);
}

void TMainForm::RestoreChildWindows() {
    // The area the windows are fitted into, at the window's size now.
    if (layout())
        layout()->activate();
    const TIniFile file(SettingsSource());
    // The databases first, so the windows find them when they are created;
    // what went wrong is told once the protocol window may be there. Their
    // warnings were listed when the user loaded them: now a summary per file.
    std::vector<TLoadedDatabases::TLine> databaseLines;
    FDatabases.SetChannelNames(FSettings.Channels.Names());
    const QStringList databaseFiles = ReadDatabaseFiles(file);
    const TLoadedDatabases::TOutcome databases =
        FDatabases.Load(databaseFiles, databaseLines, TLoadedDatabases::TDetail::Summary,
                        ReadDatabaseChannels(file, databaseFiles.size()));
    FDatabaseMenu->Update(FSettings.Channels.Count());
    if (!FDatabases.Files().isEmpty())
        FLastDatabaseFile = FDatabases.Files().last();
    QStringList incomplete;
    std::size_t skipped = 0;
    const QRect area(QPoint(0, 0), FMdi->viewport()->size());
    for (const TChildWindowSection& section : ReadChildWindowSections(file, &skipped)) {
        const TChildWindowClass* c = FSetup.Registry->Find(section.Type);
        if (!c)
            continue;
        TChildForm* w = OpenChildWindow(*c);
        if (!w)
            continue;
        // Within the area, whatever the file says; the area grows with the
        // window's scroll bars only when the user moves a window out.
        const QRect fitted = FitWindow(section.Left, section.Top, section.Width, section.Height, area,
                                       w->minimumSizeHint().expandedTo(w->minimumSize()));
        w->move(fitted.topLeft());
        w->resize(fitted.size());
        if (!w->LoadState(section.Lines))
            incomplete << w->windowTitle();
    }
    // Warnings alone were seen before; a file gone or statements left out are news.
    ShowDatabaseLines(databaseLines, databases.Errors > 0);
    if (skipped > 0) {
        if (!FProtocolWindow)
            OpenChildWindow(ProtocolClass);
        ProtokollAddWarning(tr("Einstellungsdatei: %1 weitere Fenster nicht wiederhergestellt (höchstens %2)")
                                .arg(skipped)
                                .arg(MaxChildWindows));
    }
    if (!incomplete.isEmpty())
        Dialogs().ShowError(this, tr("Diese Fenster konnten nicht vollständig wiederhergestellt "
                                     "werden:\n%1")
                                      .arg(incomplete.join(QLatin1Char('\n'))));
}

bool TMainForm::WriteSettings() {
    FSettings.Left = x();
    FSettings.Top = y();
    FSettings.Width = width();
    FSettings.Height = height();
    // Until the settings have a file of their own, the one beside the
    // program is carried over with its other sections.
    TIniFile file(SettingsSource());
    if (file.FileName() != FSetup.SettingsFile)
        file.SetFileName(FSetup.SettingsFile);
    WriteGeneralSettings(file, FSettings);
    std::vector<TChildWindowSection> windows;
    for (TChildForm* w : ChildWindows()) {
        if (w->isHidden())
            continue;
        TChildWindowSection s;
        s.Type = w->ClassName();
        s.Left = w->x();
        s.Top = w->y();
        s.Width = w->width();
        s.Height = w->height();
        w->SaveState(s.Lines);
        windows.push_back(std::move(s));
    }
    WriteChildWindowSections(file, windows);
    WriteDatabaseFiles(file, FDatabases.Files(), FDatabases.AllChannels());
    QDir().mkpath(QFileInfo(FSetup.SettingsFile).absolutePath());
    QString reason;
    if (file.UpdateFile(nullptr, &reason))
        return true;
    Dialogs().ShowError(this, tr("Die Einstellungen konnten nicht gespeichert werden: %1\n%2")
                                  .arg(reason, QDir::toNativeSeparators(FSetup.SettingsFile)));
    return false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FSettingsWritten) {
        FSettingsWritten = true;
        WriteSettings();
    }
    event->accept();
}
