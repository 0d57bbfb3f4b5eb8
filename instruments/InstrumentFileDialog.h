#pragma once
// Base of the instrument configuration dialogs: name, identifier and the
// instrument file they load and save. Each dialog reads and writes its own
// section through the hooks.

#include "signals/core/ChannelChoice.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class TChannelBox;
class TIdEdit;
class TIniFile;
class TMainServices;

class TInstrumentFileDialog : public QDialog {
    Q_OBJECT
public:
    // ownerClassName is written as Typ when saving; withTerm: the file's
    // general section carries a term.
    TInstrumentFileDialog(TMainServices& services, const QString& ownerClassName, bool withTerm,
                          QWidget* parent);

    QLineEdit* NameEdit;
    TIdEdit* CANIDEdit;
    // "Kanal": shown only where there is a choice (TChannelBox::Needed).
    QLabel* ChannelLabel;
    TChannelBox* ChannelEdit;

    // The file name that saving proposes; empty when the dialog opens and
    // after OK.
    QString InstrumentDateiName;

    // The number the identifier field carries beside its text.
    uint32_t CanId() const;
    // Puts an identifier in as text; the field parses it back.
    void SetCanId(uint32_t id);

    // The channel by name; empty: any channel.
    QString Channel() const;
    void SetChannel(const QString& name);
    // The choice resolved against the channel table.
    TChannelChoice ChannelChoice() const;

    void LadenBtnClick();
    void SpeichernBtnClick();

    TMainServices& Services() const { return FServices; }

protected:
    virtual QString TermText() const { return QString(); }
    virtual void SetTermText(const QString&) {}
    virtual void ReadKindSection(const TIniFile& file) = 0;
    virtual void WriteKindSection(TIniFile& file) const = 0;

private:
    TMainServices& FServices;
    QString FOwnerClassName;
    bool FWithTerm;
};
