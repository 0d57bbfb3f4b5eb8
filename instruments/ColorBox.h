#pragma once
// Colour drop-down list: standard, extended and system colours. A value that
// the list does not hold is shown as an extra entry and kept until the user
// picks another colour.

#include "app/core/Colors.h"

#include <QComboBox>

class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    TColor Color() const;
    void SetColor(TColor color);

    // Index of the entry that holds a colour, -1 if none.
    int IndexOfColor(TColor color) const;

private:
    void AddColorEntry(TColor color, const QString& name);
    int FCustomIndex = -1; // the extra entry for an unlisted value
};
