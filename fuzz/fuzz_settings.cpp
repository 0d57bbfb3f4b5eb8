// The settings file: general settings and child window sections read from
// any file, written back and read again unchanged; each window section's
// state lines read as the windows read them.
// Input: the file.

#include "app/core/IniFile.h"
#include "app/core/SettingsFile.h"
#include "app/core/StateLines.h"
#include "fuzz/FuzzSupport.h"
#include "instruments/core/InstrumentFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("settings.ini");
    TIniFile file(input.Write(data, size));
    const TGeneralSettings general = ReadGeneralSettings(file);
    std::vector<TChildWindowSection> windows = ReadChildWindowSections(file);

    for (TChildWindowSection& w : windows) {
        (void)ReadStateInt(w.Lines, QStringLiteral("NachrichtenID"), 0);
        (void)ReadStateString(w.Lines, QStringLiteral("Name"), QString());
        for (const QString& line : w.Lines) {
            TLedDefinition led;
            if (IsLedStateLine(line))
                (void)LedDefinitionFromStateLine(line, led);
        }
        (void)ReadStateString(w.Lines, QStringLiteral("Signal"), QString());
        TLedDefinition bound;
        (void)LedSignalFromText(ReadStateString(w.Lines, LedSignalKey(0), QString()), bound);
        // Written back, a window keeps its own keys; position and type are
        // written from the fields.
        QStringList own;
        for (const QString& line : w.Lines) {
            const QString key = line.left(line.indexOf(u'=')).trimmed();
            if (key.compare(QLatin1String("Typ"), Qt::CaseInsensitive) != 0 &&
                key.compare(QLatin1String("XPos"), Qt::CaseInsensitive) != 0 &&
                key.compare(QLatin1String("YPos"), Qt::CaseInsensitive) != 0 &&
                key.compare(QLatin1String("Breite"), Qt::CaseInsensitive) != 0 &&
                key.compare(QLatin1String("Hoehe"), Qt::CaseInsensitive) != 0)
                own << line;
        }
        w.Lines = own;
    }

    WriteGeneralSettings(file, general);
    WriteChildWindowSections(file, windows);
    FUZZ_CHECK(file.UpdateFile());

    const TIniFile again(input.Path());
    const TGeneralSettings g = ReadGeneralSettings(again);
    FUZZ_CHECK(g.ShowInfoAtStart == general.ShowInfoAtStart && g.Channels == general.Channels &&
               g.RxRefreshMs == general.RxRefreshMs && g.RxShowAscii == general.RxShowAscii &&
               g.Left == general.Left && g.Top == general.Top && g.Width == general.Width &&
               g.Height == general.Height);
    // Sections are restored from the last to the first, so the order turns.
    const std::vector<TChildWindowSection> back = ReadChildWindowSections(again);
    FUZZ_CHECK(back.size() == windows.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const TChildWindowSection& a = windows[windows.size() - 1 - i];
        const TChildWindowSection& b = back[i];
        FUZZ_CHECK(a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height);
    }
    return 0;
}
