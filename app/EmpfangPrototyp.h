#pragma once
// Base of the windows that receive messages: the receive list and the
// instrument windows.

#include "app/ChildForm.h"
#include "app/core/Nachricht.h"
#include "app/core/StateLines.h"

#include <QStringList>

class TIniFile;

class TEmpfangPrototypForm : public TChildForm {
    Q_OBJECT
public:
    using TChildForm::TChildForm;

    // Called for every received message on the GUI thread. The record is
    // valid only during the call: windows that keep messages copy the record
    // into their own store (no allocation per frame) and leave owned alone.
    // owned stays in the interface for receivers that take over heap records.
    virtual void ReceiveMessage(TNachricht* msg, bool& owned);
    // Instrument windows apply an instrument file opened from the main window.
    virtual void ApplyInstrumentFile(const TIniFile& file);
};
