#pragma once
// Base of the instruments that show the value of a term over one
// identifier's data bytes: the term and its active flag, the failure path,
// the configuration dialog round trip and the shared state lines. Each
// instrument shows the value its own way.

#include "app/EmpfangPrototyp.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/InstrumentTerm.h"
#include "instruments/core/SignalBinding.h"

#include <memory>

class QAction;
class QMenu;
class TInstrumentKonfigDialog;

class TTermInstrumentForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    TTermInstrumentForm(TMainServices& services, const QString& caption, QWidget* parent);

    void ReceiveMessage(TNachricht* msg, bool& owned) final;
    void ApplyInstrumentFile(const TIniFile& file) final;
    // A bound instrument looks its signal up again.
    void DatabasesChanged() override;
    // The instrument's channel is looked up again by name (and its signal
    // in that channel's databases).
    void ChannelsChanged() override;

    // Runs the configuration dialog through the services and takes its
    // values on OK.
    void ConfigBtnClick();
    void AktivBtnClick();
    void DestroyBtnClick();

    // Fills a configuration dialog from the window, and takes its values
    // back as after OK. The dialog is the one the window creates.
    virtual void FillDialog(TInstrumentKonfigDialog& dialog) const;
    virtual void TakeBack(const TInstrumentKonfigDialog& dialog) = 0;

    virtual bool Aktiv() const { return FAktiv; }
    uint32_t NachrichtenID() const { return FTerm.NachrichtenID; }
    // The channel by name; empty: any channel.
    const QString& ChannelName() const { return FTerm.Channel.Name(); }
    QString Term() const { return FTerm.Term; }
    // "Message.Signal"; empty when not bound.
    const QString& SignalName() const { return FSignal.Name(); }
    // Bound and found in the loaded databases: the signal decides, not the term.
    bool SignalActive() const;
    QSize ClientSize() const;

    // The context menu of the instruments configured through it (null for
    // those with buttons of their own).
    QMenu* InstrumentMenu = nullptr;
    QAction* ConfigBtn = nullptr;
    QAction* AktivBtn = nullptr;
    QAction* DestroyBtn = nullptr;

protected:
    virtual void ShowValue(int32_t value, const TNachricht& msg) = 0;
    // The bound signal's value from a frame that carries it.
    virtual void ShowSignalValue(const TSignalValue& value, const TSignal& signal, const TNachricht& msg) = 0;
    // After the binding was looked up (found or not) or removed.
    virtual void SignalChanged() {}
    // After a failed evaluation; the window ignores messages until activated.
    virtual void Deactivate() { FAktiv = false; }
    virtual std::unique_ptr<TInstrumentKonfigDialog> CreateDialog() = 0;
    // The rest of an instrument file, after name, identifier and term.
    virtual void ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) = 0;

    // An instrument closed and configured from its own menu: a title bar
    // without close button, the client area in the background colour, and
    // "Konfigurieren", "Aktiv" and "Löschen" on a right click into it.
    void SetUpMenuInstrument(Qt::GlobalColor background);
    // Name, identifier and term as the dialog hands them back.
    TInstrumentGeneral GeneralFrom(const TInstrumentKonfigDialog& dialog) const;
    void ApplyGeneral(const TInstrumentGeneral& general);
    // State lines: "Name=", "NachrichtenID=" (and "Kanal=" for one channel) and "Term=".
    void SaveNameAndId(QStringList& lines) const;
    QString TermLine() const;
    // "Signal=" while bound, else nothing: files of unbound instruments stay
    // as they were.
    void SaveSignalLine(QStringList& lines) const;
    TInstrumentGeneral LoadGeneral(const QStringList& lines) const;
    // Size types the dialog cannot show become none (-1).
    static int32_t DialogSizeType(int32_t sizeType);

    TInstrumentTerm FTerm;
    TSignalBinding FSignal;
    // The client area: a fixed-size widget the window fits around.
    QWidget* FClient;

private:
    void SetSignal(const QString& name);
    void SetChannel(const QString& name);
    // Looks the channel up; says in the protocol window when it is missing.
    void ResolveChannel();
    // Looks the signal up; says once in the protocol window when it is missing.
    void ResolveSignal();

    bool FAktiv = true;
};
