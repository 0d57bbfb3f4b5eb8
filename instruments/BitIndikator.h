#pragma once
// Bit indicator: a column of LEDs, each showing one bit of the data bytes of
// the messages with one identifier.

#include "app/EmpfangPrototyp.h"
#include "instruments/core/LedDefinition.h"
#include "instruments/core/SignalBinding.h"

#include <QStringList>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class TBitKonfigForm;
class TCaptionLed;

class TBitIndikatorForm : public TEmpfangPrototypForm {
    Q_OBJECT

public:
    static constexpr int EmptyClientWidth = 213;
    static constexpr int EmptyClientHeight = 31;

    explicit TBitIndikatorForm(TMainServices& services, QWidget* parent = nullptr);
    ~TBitIndikatorForm() override;

    QString ClassName() const override { return QStringLiteral("TBitIndikatorForm"); }

    void ReceiveMessage(TNachricht* msg, bool& owned) override;
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;
    void ApplyInstrumentFile(const TIniFile& file) override;
    // Bound LEDs look their signals up again.
    void DatabasesChanged() override;
    // The channel is looked up again by name (and the signals in its databases).
    void ChannelsChanged() override;

    void BuildLeds();
    void FormResize();

    // Runs the configuration dialog through the services and takes its
    // values on OK.
    void ConfigBtnClick();
    void AktivBtnClick();
    void DestroyBtnClick();

    bool Aktiv() const { return FAktiv; }
    uint32_t NachrichtenID() const { return FNachrichtenID; }
    // The channel by name; empty: any channel.
    const QString& ChannelName() const { return FChannel.Name(); }
    const TLedDefinitions& LedDefinitionen() const { return FLedDefinitionen; }
    const std::vector<TCaptionLed*>& LedAnzeigen() const { return FLedAnzeigen; }
    // LED i is bound and its signal is in the loaded databases.
    bool LedSignalActive(size_t i) const;
    // The area inside the frame that holds the LEDs.
    QWidget* Client() const { return FClient; }

    QMenu* BitIndikMenu = nullptr;
    QAction* ConfigBtn = nullptr;
    QAction* AktivBtn = nullptr;
    QAction* DestroyBtn = nullptr;

private:
    // One binding per definition (unbound for LEDs on a bit), looked up anew.
    void BindLedSignals();
    void ResolveLedSignals();
    void SetChannel(const QString& name);
    // Says in the protocol window when the channel is missing.
    void ResolveChannel();

    QWidget* FClient = nullptr;
    bool FAktiv = true;
    uint32_t FNachrichtenID = 0;
    TChannelChoice FChannel; // frames of this channel only, or of any
    TLedDefinitions FLedDefinitionen;
    std::vector<TCaptionLed*> FLedAnzeigen;
    std::vector<TSignalBinding> FLedSignals;
    int FFirstBoundLed = -1; // -1: no LED is bound, the plain bit path serves
};
