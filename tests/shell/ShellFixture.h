#pragma once
// Test windows, a fake adapter enumeration and a main window factory for
// the shell tests.

#include "app/ChildWindowRegistry.h"
#include "app/EmpfangPrototyp.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/core/IniFile.h"
#include "tests/support/FakeAdapters.h"
#include "tests/support/FakeServices.h"

#include <QDialog>
#include <QTemporaryDir>

// What every test receiver saw, in call order: "<caption>:<id>".
inline QStringList& ReceiveLog() {
    static QStringList log;
    return log;
}

// Receiver window; the "keeps" kind copies records like a receive list.
class TTestReceiver : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    TTestReceiver(TMainServices& s, const QString& className, const QString& caption, bool keeps)
        : TEmpfangPrototypForm(s, caption), FClassName(className), FKeeps(keeps) {}
    QString ClassName() const override { return FClassName; }
    void ReceiveMessage(TNachricht* msg, bool& owned) override {
        ReceiveLog() << QStringLiteral("%1:%2").arg(windowTitle()).arg(msg->Id);
        OwnedSeen.push_back(owned);
        if (FKeeps)
            Kept.push_back(*msg);
        if (Hook)
            Hook(*msg);
    }
    void SaveState(QStringList& lines) override { lines << SavedLines; }
    bool LoadState(const QStringList& lines) override {
        Loaded = lines;
        return LoadResult;
    }
    void ApplyInstrumentFile(const TIniFile& file) override {
        Applied = file.ReadString(QStringLiteral("Instrument"), QStringLiteral("Name"), QString());
    }
    void DisplaySettingsChanged() override { ++DisplayChanges; }
    void RxSettingsChanged() override { ++RxChanges; }
    void DatabasesChanged() override { ++DatabaseChanges; }
    void ChannelsChanged() override { ++ChannelChanges; }
    QString PlaybackEnded() override {
        ++PlaybackEnds;
        return PlaybackNote;
    }

    std::vector<TNachricht> Kept;
    std::vector<bool> OwnedSeen;
    std::function<void(const TNachricht&)> Hook; // runs after the record is logged
    QStringList SavedLines, Loaded;
    QString Applied;
    bool LoadResult = true;
    int DisplayChanges = 0, RxChanges = 0, DatabaseChanges = 0, ChannelChanges = 0, PlaybackEnds = 0;
    QString PlaybackNote; // what the window says at the end of a playback
    static inline bool NextLoadResult = true;

private:
    QString FClassName;
    bool FKeeps;
};

// A reused window that is no receiver, like the send list.
class TTestSendList : public TChildForm {
    Q_OBJECT
public:
    explicit TTestSendList(TMainServices& s) : TChildForm(s, QStringLiteral("Senden")) {}
    QString ClassName() const override { return QStringLiteral("TSendenForm"); }
};

inline void RegisterTestWindows(TChildWindowRegistry& registry) {
    RegisterProtokollWindow(registry);
    auto receiver = [&registry](const char* name, const char* caption, bool keeps) {
        const QString n = QString::fromLatin1(name), c = QString::fromLatin1(caption);
        registry.Register({n, true, [n, c, keeps](TMainServices& s) -> TChildForm* {
                               auto* w = new TTestReceiver(s, n, c, keeps);
                               w->LoadResult = TTestReceiver::NextLoadResult;
                               return w;
                           }});
    };
    receiver("TEmpfangForm", "Empfang", true);
    registry.Register({QStringLiteral("TSendenForm"), false,
                       [](TMainServices& s) -> TChildForm* { return new TTestSendList(s); }});
    receiver("TAnalogInstrumentForm", "Analog Instrument", false);
    receiver("TOszillogrammForm", "Oszillogramm", false);
    receiver("TBitIndikatorForm", "Bit Indikator", false);
    receiver("TWertAnzeigeForm", "Wert Anzeige", false);
}

// Everything a main window under test needs; message boxes and file dialogs
// go to Dialogs, modal dialogs are answered by DialogAnswer (with the dialog
// at hand) instead of a modal loop.
struct TShellFixture {
    QTemporaryDir Dir;
    TChildWindowRegistry Registry;
    TFakeAdapters* Adapters = nullptr;
    TFakeDialogs OwnDialogs;
    TFakeDialogs* Dialogs = &OwnDialogs; // another double may take its place before Create
    std::function<int(QDialog&)> DialogAnswer = [](QDialog&) { return int(QDialog::Accepted); };
    int DialogsRun = 0;

    TShellFixture() { RegisterTestWindows(Registry); }

    QString SettingsPath() const { return Dir.filePath(QStringLiteral("can-quarvel.ini")); }
    // Read while SettingsPath() does not exist yet (none if empty).
    QString SeedPath;
    // The interface's language as main() passes it (the texts themselves
    // follow the translators a test installs).
    TLanguage Language = TLanguage::German;

    void WriteSettings(const QByteArray& text) const {
        QFile f(SettingsPath());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // With a library path the real adapter enumeration beside it is used.
    std::unique_ptr<TMainForm> Create(QVector<TAdapterInfo> devices = {},
                                      const QString& libraryPath = QString()) {
        TMainFormSetup setup;
        setup.Registry = &Registry;
        setup.SettingsFile = SettingsPath();
        setup.SettingsSeedFile = SeedPath;
        setup.Language = Language;
        setup.Version = QStringLiteral("2.0.0.4");
        setup.ReadmeCandidates = {QStringLiteral(QUARVEL_SOURCE_DIR "/resources/readme.txt")};
        // No library unless the test asks for one.
        setup.LibraryPath = libraryPath.isEmpty() ? Dir.filePath(QStringLiteral("missing.so")) : libraryPath;
        if (libraryPath.isEmpty()) {
            auto adapters = std::make_unique<TFakeAdapters>();
            adapters->Devices = std::move(devices);
            Adapters = adapters.get();
            setup.Adapters = std::move(adapters);
        }
        Dialogs->Answer = [this](QDialog& d) {
            ++DialogsRun;
            return DialogAnswer(d);
        };
        setup.Dialogs = Dialogs;
        return std::make_unique<TMainForm>(std::move(setup));
    }
};
