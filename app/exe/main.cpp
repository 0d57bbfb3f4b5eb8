#include "app/ChildWindowRegistry.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/core/IniFile.h"
#include "app/core/SettingsFile.h"
#include "gateway/GatewayWindows.h"
#include "instruments/InstrumentWindows.h"
#include "plot/PlotWindows.h"
#include "recording/RecordingWindows.h"
#include "replay/ReplayWindows.h"
#include "traffic/TrafficWindows.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <cstdio>
#include <string_view>

namespace {

const char* const UsageText = QT_TRANSLATE_NOOP(
    "Kommandozeile", "Aufruf: can-quarvel [--help | --version] [INSTRUMENTDATEI.qvm ...]\n");

const char* const HelpText = QT_TRANSLATE_NOOP(
    "Kommandozeile", "Aufruf: can-quarvel [--help | --version] [INSTRUMENTDATEI.qvm ...]\n"
                     "\n"
                     "CAN-Bus beobachten und steuern: Empfangsliste, Sendeliste, Instrumente,\n"
                     "Log-Wiedergabe und CAN-Datenbanken.\n"
                     "\n"
                     "  INSTRUMENTDATEI.qvm  öffnet jede Instrumentdatei als neues Fenster (so\n"
                     "                       öffnet der Desktop-Eintrag eine Datei)\n"
                     "  -h, --help           zeigt diese Hilfe\n"
                     "  -V, --version        zeigt die Version\n"
                     "  --                   beendet die Optionen (für Dateinamen mit \"-\")\n"
                     "Dazu die Optionen von Qt, etwa -platform oder -style.\n"
                     "\n"
                     "Einstellungen: ~/.config/CAN-Quarvel/can-quarvel.ini; eine nicht\n"
                     "installierte Kopie schreibt sie neben das Programm, wenn dessen Ordner\n"
                     "beschreibbar ist.\n"
                     "Logs auf der Kommandozeile: can-quarvel-log --help\n");

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

struct TSettingsFiles {
    QString File, Seed;
};

// Where the settings live; needs the application object and its name.
TSettingsFiles SettingsFiles() {
    TSettingsFiles f;
    f.File = SettingsFilePath(QCoreApplication::applicationFilePath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    f.Seed = SettingsSeedPath(QCoreApplication::applicationFilePath(), f.File);
    return f;
}

// The language of the settings file, with Qt's own texts (standard
// buttons, "Strg"), installed before any text is made.
TLanguage InstallChosenLanguage(QCoreApplication& app, const TSettingsFiles& files) {
    const TLanguage language = StartLanguage(TIniFile(SettingsReadPath(files.File, files.Seed)));
    InstallLanguage(app, language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return language;
}

// --help and --version are answered before the GUI starts, so that they
// work without a display. The exit status, or -1 to go on.
int AnswerWithoutGui(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            // In the language of the settings, which a core application finds.
            int coreArgc = 1;
            QCoreApplication core(coreArgc, argv);
            core.setApplicationName(QStringLiteral("CAN-Quarvel"));
            InstallChosenLanguage(core, SettingsFiles());
            Print(stdout, QCoreApplication::translate("Kommandozeile", HelpText));
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::printf("CAN-Quarvel %s\n", QUARVEL_VERSION);
            return 0;
        }
    }
    return -1;
}

// The instrument files named after the options Qt took; false after
// saying on stderr that an option is unknown.
bool InstrumentFiles(const QStringList& args, QStringList& files) {
    bool optionsEnd = false;
    for (const QString& arg : args) {
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
            Print(
                stderr,
                QCoreApplication::translate("Kommandozeile", "can-quarvel: unbekannte Option %1\n").arg(arg) +
                    QCoreApplication::translate("Kommandozeile", UsageText));
            return false;
        } else {
            files << arg;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerWithoutGui(argc, argv); status >= 0)
        return status;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("CAN-Quarvel"));
    app.setApplicationVersion(QStringLiteral(QUARVEL_VERSION));
    app.setDesktopFileName(QStringLiteral("can-quarvel"));
    const TSettingsFiles settingsFiles = SettingsFiles();
    const TLanguage language = InstallChosenLanguage(app, settingsFiles);
    QStringList files;
    if (!InstrumentFiles(app.arguments().mid(1), files))
        return 2;

    TChildWindowRegistry registry;
    RegisterProtokollWindow(registry);
    RegisterTrafficWindows(registry);
    RegisterInstrumentWindows(registry);
    RegisterPlotWindows(registry);
    RegisterReplayWindows(registry);
    RegisterRecordingWindows(registry);
    RegisterGatewayWindows(registry);

    const QString exeDir = QCoreApplication::applicationDirPath();
    TMainFormSetup setup;
    setup.Registry = &registry;
    setup.SettingsFile = settingsFiles.File;
    setup.SettingsSeedFile = settingsFiles.Seed;
    setup.Version = QStringLiteral(QUARVEL_VERSION);
    setup.Language = language;
    // Beside the executable first, then where the installation puts it.
    const QString readme =
        language == TLanguage::English ? QStringLiteral("readme_en.txt") : QStringLiteral("readme.txt");
    setup.ReadmeCandidates = {QDir(exeDir).filePath(readme),
                              QDir(exeDir).filePath(QStringLiteral("../share/can-quarvel/") + readme)};

    TMainForm window(std::move(setup));
    window.show();
    // Instrument files given on the command line (the desktop entry's %f).
    for (const QString& file : files)
        window.OpenInstrumentFile(file);
    return app.exec();
}
