#include "app/ChildWindowRegistry.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/core/SettingsFile.h"
#include "instruments/InstrumentWindows.h"
#include "plot/PlotWindows.h"
#include "traffic/TrafficWindows.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {

// Qt's own texts (standard buttons, "Strg") in German when the translation is installed.
void LoadGermanTranslation(QApplication& app, QTranslator& translator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (translator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("CAN-Quarvel"));
    app.setApplicationVersion(QStringLiteral(QUARVEL_VERSION));
    app.setDesktopFileName(QStringLiteral("can-quarvel"));
    QTranslator translator;
    LoadGermanTranslation(app, translator);

    TChildWindowRegistry registry;
    RegisterProtokollWindow(registry);
    RegisterTrafficWindows(registry);
    RegisterInstrumentWindows(registry);
    RegisterPlotWindows(registry);

    const QString exeDir = QCoreApplication::applicationDirPath();
    TMainFormSetup setup;
    setup.Registry = &registry;
    setup.SettingsFile =
        SettingsFilePath(QCoreApplication::applicationFilePath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    setup.Version = QStringLiteral(QUARVEL_VERSION);
    // Beside the executable first, then where the installation puts it.
    setup.ReadmeCandidates = {QDir(exeDir).filePath(QStringLiteral("readme.txt")),
                              QDir(exeDir).filePath(QStringLiteral("../share/can-quarvel/readme.txt"))};

    TMainForm window(std::move(setup));
    window.show();
    // Instrument files given on the command line (the desktop entry's %f).
    for (const QString& file : app.arguments().mid(1))
        window.OpenInstrumentFile(file);
    return app.exec();
}
