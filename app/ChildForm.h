#pragma once
// Base of every child window of the main window's MDI area.

#include <QMdiSubWindow>
#include <QString>
#include <QStringList>

class QAction;
class TMainServices;

class TChildForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window with its caption and asks the main window for its
    // "Fenster" entry. The window is freed when closed.
    TChildForm(TMainServices& services, const QString& caption, QWidget* parent = nullptr);

    // Class name as the settings file and instrument files store it ("TEmpfangForm").
    virtual QString ClassName() const = 0;

    // Display settings changed: traffic windows repaint.
    virtual void DisplaySettingsChanged() {}
    // The receive-list settings (RxShowAscii, RxRefreshMs) changed in the
    // settings dialog: receive lists adapt their ASCII column and refresh timer.
    virtual void RxSettingsChanged() {}
    // Databases were loaded or removed: names are resolved again.
    virtual void DatabasesChanged() {}
    // The adapters are about to open and start: a window that must have a
    // connection's first frames gets ready. ConnectionChanged follows,
    // whether the connection came or not.
    virtual void ConnectionBeginning() {}
    // The adapter was connected, disconnected or lost (see
    // TMainServices::SendReadiness): windows that send adapt.
    virtual void ConnectionChanged() {}
    // Channels were added, removed or renamed (TMainServices::Channels).
    virtual void ChannelsChanged() {}

    // A played log reached its end: a window that could not keep all of it
    // says so here (the main window passes it on), empty otherwise.
    virtual QString PlaybackEnded() { return QString(); }

    // The window's name=value lines in its section of the settings file
    // (none by default: the window comes back by type, position and size).
    virtual void SaveState(QStringList& lines) { (void)lines; }
    // Reads the lines it knows. Returns false when a value could not be read
    // and loading stopped early.
    virtual bool LoadState(const QStringList& lines) {
        (void)lines;
        return true;
    }

    // Changes the caption and the "Fenster" entry with it.
    void SetCaption(const QString& caption);
    QString Caption() const { return windowTitle(); }

    // Brings the window to the front in the normal state.
    void FormShow();

    TMainServices& Services() const { return FServices; }
    QAction* MenuEntry() const { return FMenuEntry; }

protected:
    void closeEvent(QCloseEvent* event) override;

    // From now on the window closes only through CloseByCommand: title bar,
    // system menu and shortcuts cannot close it.
    void CloseOnlyByCommand() { FCloseOnlyByCommand = true; }
    void CloseByCommand();

private:
    TMainServices& FServices;
    QAction* FMenuEntry = nullptr;
    bool FCloseOnlyByCommand = false;
    bool FClosingByCommand = false;
};
