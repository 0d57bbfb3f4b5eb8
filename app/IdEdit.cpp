/*
 * Keeps a number and its text in step: text changes are parsed into the number, and gaining or
 * losing focus writes it back formatted.
 */
#include "app/IdEdit.h"

#include "app/core/DisplaySettings.h"

TIdEdit::TIdEdit(const TDisplaySettings& settings, QWidget* parent) : QLineEdit(parent), FSettings(settings) {
    // Every change, typed or set by the program, updates the carried number.
    connect(this, &QLineEdit::textChanged, this, [this] { EditTextToValue(*this, FSettings.IdMaxValue()); });
}

void TIdEdit::ShowNumber() {
    EditValueToIdText(*this);
}

void TIdEdit::focusInEvent(QFocusEvent* event) {
    ShowNumber();
    QLineEdit::focusInEvent(event);
}

void TIdEdit::focusOutEvent(QFocusEvent* event) {
    ShowNumber();
    QLineEdit::focusOutEvent(event);
}

void EditTextToValue(TIdEdit& field, uint32_t limit) {
    // Starts from the old number, which survives if ParseNumber stores nothing.
    uint32_t value = field.Number();
    ParseNumber(field.text(), value, limit);
    field.SetNumber(value);
}

void EditValueToIdText(TIdEdit& field) {
    // A changed text fires textChanged, so it is parsed straight back.
    field.setText(field.DisplaySettings().FormatCanId(field.Number()));
}
