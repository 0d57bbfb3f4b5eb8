#include "instruments/AnalogKonfig.h"

#include "instruments/ColorBox.h"
#include "instruments/core/SignalBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>

namespace {
QSpinBox* NewSpin(QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spin->setValue(0);
    return spin;
}
} // namespace

TAnalogKonfigForm::TAnalogKonfigForm(TMainServices& services, const QString& ownerClassName, QWidget* parent)
    : TInstrumentKonfigDialog(services, ownerClassName, parent) {
    SkalaGroup->setTitle(tr("Skala"));
    MinSkalaSpin = NewSpin(SkalaGroup);
    MaxSkalaSpin = NewSpin(SkalaGroup);
    SkalaTeilungSpin = NewSpin(SkalaGroup);
    SkalaUnterteilungSpin = NewSpin(SkalaGroup);
    IndMinSpin = NewSpin(SkalaGroup);
    IndMaxSpin = NewSpin(SkalaGroup);
    MinRangeCheck = new QCheckBox(tr("Unterer Bereich"), SkalaGroup);
    MidRangeCheck = new QCheckBox(tr("Mittlerer Bereich"), SkalaGroup);
    MaxRangeCheck = new QCheckBox(tr("Oberer Bereich"), SkalaGroup);
    MinRangeColorEdit = new TColorBox(SkalaGroup);
    MidRangeColorEdit = new TColorBox(SkalaGroup);
    MaxRangeColorEdit = new TColorBox(SkalaGroup);

    auto* grid = new QGridLayout(SkalaGroup);
    auto addLabelled = [&](int row, int column, const char* caption, QWidget* control) {
        auto* label = new QLabel(tr(caption), SkalaGroup);
        label->setBuddy(control);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1);
    };
    addLabelled(0, 0, QT_TR_NOOP("Min. Wert"), MinSkalaSpin);
    addLabelled(0, 2, QT_TR_NOOP("Max. Wert"), MaxSkalaSpin);
    addLabelled(1, 0, QT_TR_NOOP("Hauptteilung"), SkalaTeilungSpin);
    addLabelled(1, 2, QT_TR_NOOP("Unterteilung"), SkalaUnterteilungSpin);
    grid->addWidget(MinRangeCheck, 2, 0);
    grid->addWidget(MinRangeColorEdit, 2, 1, 1, 3);
    grid->addWidget(MidRangeCheck, 3, 0);
    grid->addWidget(MidRangeColorEdit, 3, 1, 1, 3);
    grid->addWidget(MaxRangeCheck, 4, 0);
    grid->addWidget(MaxRangeColorEdit, 4, 1, 1, 3);
    addLabelled(5, 0, QT_TR_NOOP("Min - Mid Wert"), IndMinSpin);
    addLabelled(5, 2, QT_TR_NOOP("Mid - Max Wert"), IndMaxSpin);

    FinishLayout({MinSkalaSpin, MaxSkalaSpin, SkalaTeilungSpin, SkalaUnterteilungSpin, MinRangeColorEdit,
                  MidRangeColorEdit, MaxRangeColorEdit, MinRangeCheck, MidRangeCheck, MaxRangeCheck,
                  IndMaxSpin, IndMinSpin},
                 QSize(381, 481));
}

TScaleInstrumentSettings TAnalogKonfigForm::ScaleSettings() const {
    TScaleInstrumentSettings s;
    s.Einheit = EinheitEdit->text();
    s.BaseColor = ColorEdit->Color();
    s.WidgetSize = SizeEdit->currentIndex();
    s.MinSkala = MinSkalaSpin->value();
    s.MaxSkala = MaxSkalaSpin->value();
    s.SkalenTeilung = SkalaTeilungSpin->value();
    s.SkalenUnterTeilung = SkalaUnterteilungSpin->value();
    s.IndMin = IndMinSpin->value();
    s.IndMax = IndMaxSpin->value();
    s.EnableMinRange = MinRangeCheck->isChecked();
    s.EnableMidRange = MidRangeCheck->isChecked();
    s.EnableMaxRange = MaxRangeCheck->isChecked();
    s.MinRangeColor = MinRangeColorEdit->Color();
    s.MidRangeColor = MidRangeColorEdit->Color();
    s.MaxRangeColor = MaxRangeColorEdit->Color();
    return s;
}

void TAnalogKonfigForm::SetScaleSettings(const TScaleInstrumentSettings& s) {
    EinheitEdit->setText(s.Einheit);
    ColorEdit->SetColor(s.BaseColor);
    SetSizeType(s.WidgetSize);
    MinSkalaSpin->setValue(s.MinSkala);
    MaxSkalaSpin->setValue(s.MaxSkala);
    SkalaTeilungSpin->setValue(s.SkalenTeilung);
    SkalaUnterteilungSpin->setValue(s.SkalenUnterTeilung);
    IndMinSpin->setValue(s.IndMin);
    IndMaxSpin->setValue(s.IndMax);
    MinRangeCheck->setChecked(s.EnableMinRange);
    MidRangeCheck->setChecked(s.EnableMidRange);
    MaxRangeCheck->setChecked(s.EnableMaxRange);
    MinRangeColorEdit->SetColor(s.MinRangeColor);
    MidRangeColorEdit->SetColor(s.MidRangeColor);
    MaxRangeColorEdit->SetColor(s.MaxRangeColor);
}

void TAnalogKonfigForm::ApplySignalDefaults(const TSignalDefaults& defaults) {
    TInstrumentKonfigDialog::ApplySignalDefaults(defaults);
    MinSkalaSpin->setValue(defaults.ScaleMin);
    MaxSkalaSpin->setValue(defaults.ScaleMax);
    // Ticks on the round steps, so every label is a round number.
    SkalaTeilungSpin->setValue(defaults.Divisions);
    SkalaUnterteilungSpin->setValue(defaults.SubDivisions);
}

void TAnalogKonfigForm::ReadKindSection(const TIniFile& file) {
    SetScaleSettings(ReadScaleInstrumentSettings(file));
    SetSignalName(ReadInstrumentSignal(file));
}

void TAnalogKonfigForm::WriteKindSection(TIniFile& file) const {
    WriteScaleInstrumentSettings(file, ScaleSettings());
    WriteInstrumentSignal(file, SignalName());
}
