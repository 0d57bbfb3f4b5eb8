#pragma once
// Edit field that carries a CAN identifier as a number beside its text.

#include <QLineEdit>
#include <cstdint>

class TDisplaySettings;

class TIdEdit : public QLineEdit {
    Q_OBJECT
public:
    // The settings are read at every change, so a later switch of the
    // identifier display mode shows on the next enter or exit.
    explicit TIdEdit(const TDisplaySettings& settings, QWidget* parent = nullptr);

    uint32_t Number() const { return FNumber; }
    void SetNumber(uint32_t number) { FNumber = number; }

    const TDisplaySettings& DisplaySettings() const { return FSettings; }

    // Shows the carried number in the canonical form (as on enter and exit).
    void ShowNumber();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const TDisplaySettings& FSettings;
    uint32_t FNumber = 0;
};

// Parses the field's text into its number; text that does not start with
// "$", a digit or "b" leaves the number as it is.
void EditTextToValue(TIdEdit& field, uint32_t limit);
// Replaces the field's text by the formatted number.
void EditValueToIdText(TIdEdit& field);
