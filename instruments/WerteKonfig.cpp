#include "instruments/WerteKonfig.h"

#include "instruments/ColorBox.h"
#include "instruments/core/SignalBinding.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

TWerteKonfigForm::TWerteKonfigForm(TMainServices& services, const QString& ownerClassName, QWidget* parent)
    : TInstrumentKonfigDialog(services, ownerClassName, parent) {
    SkalaGroup->setTitle(tr("Layout"));
    PrecDigitEdit = new QSpinBox(SkalaGroup);
    PrecDigitEdit->setRange(0, 3); // a value set from outside is clamped
    auto* row = new QHBoxLayout(SkalaGroup);
    auto* label = new QLabel(tr("Nachkommastellen"), SkalaGroup);
    label->setBuddy(PrecDigitEdit);
    row->addWidget(label);
    row->addWidget(PrecDigitEdit);
    row->addStretch(1);
    FinishLayout({PrecDigitEdit}, QSize(340, 259));
}

TValueDisplaySettings TWerteKonfigForm::ValueSettings() const {
    TValueDisplaySettings s;
    s.Einheit = EinheitEdit->text();
    s.BaseColor = ColorEdit->Color();
    s.WidgetSize = SizeEdit->currentIndex();
    s.PrecDigits = PrecDigitEdit->value();
    return s;
}

void TWerteKonfigForm::SetValueSettings(const TValueDisplaySettings& s) {
    EinheitEdit->setText(s.Einheit);
    ColorEdit->SetColor(s.BaseColor);
    SetSizeType(s.WidgetSize);
    PrecDigitEdit->setValue(s.PrecDigits);
}

void TWerteKonfigForm::ApplySignalDefaults(const TSignalDefaults& defaults) {
    TInstrumentKonfigDialog::ApplySignalDefaults(defaults);
    PrecDigitEdit->setValue(defaults.Decimals); // the spin edit keeps it within 0..3
}

void TWerteKonfigForm::ReadKindSection(const TIniFile& file) {
    SetValueSettings(ReadValueDisplaySettings(file));
    SetSignalName(ReadInstrumentSignal(file));
}

void TWerteKonfigForm::WriteKindSection(TIniFile& file) const {
    WriteValueDisplaySettings(file, ValueSettings());
    WriteInstrumentSignal(file, SignalName());
}
