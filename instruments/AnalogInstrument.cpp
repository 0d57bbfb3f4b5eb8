#include "instruments/AnalogInstrument.h"

#include "app/core/IniFile.h"
#include "displays/A3nalogGauge.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/ColorBox.h"
#include "instruments/InstrumentWindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

TAnalogInstrumentForm::TAnalogInstrumentForm(TMainServices& services, QWidget* parent)
    : TTermInstrumentForm(services, tr("Analog Instrument"), parent) {
    SetUpMenuInstrument(Qt::white);
    Gauge = new TA3nalogGauge(FClient);
    Gauge->move(0, 0);

    Gauge->SetShowIndicatorMin(false);
    Gauge->SetShowIndicatorMid(false);
    Gauge->SetShowIndicatorMax(false);
    ApplySizeType(1);
    Gauge->SetScaleMin(0);
    Gauge->SetScaleMax(100);
    Gauge->SetNumberMainTicks(10);
    Gauge->SetNumberSubTicks(5);
    Gauge->SetIndMinimum(30);
    Gauge->SetIndMaximum(70);
    Gauge->SetCaption(QStringLiteral("x"));
    FormResize();
}

void TAnalogInstrumentForm::ShowValue(int32_t value, const TNachricht&) {
    Gauge->SetPosition(value);
}

void TAnalogInstrumentForm::ShowSignalValue(const TSignalValue& value, const TSignal&, const TNachricht&) {
    Gauge->SetPosition(value.Phys);
}

void TAnalogInstrumentForm::ApplySizeType(int32_t sizeType) {
    if (sizeType == FSizeType)
        return;
    FSizeType = sizeType;
    Gauge->ApplyMeasures(TA3nalogGauge::MeasuresForSizeType(sizeType));
}

void TAnalogInstrumentForm::FormResize() {
    FClient->setFixedSize(Gauge->width(), Gauge->y() + Gauge->height());
    FitToClient(*this);
}

std::unique_ptr<TInstrumentKonfigDialog> TAnalogInstrumentForm::CreateDialog() {
    return std::make_unique<TAnalogKonfigForm>(Services(), ClassName(), this);
}

void TAnalogInstrumentForm::FillDialog(TInstrumentKonfigDialog& base) const {
    TTermInstrumentForm::FillDialog(base);
    auto& dialog = static_cast<TAnalogKonfigForm&>(base);
    dialog.EinheitEdit->setText(Gauge->Caption());
    dialog.ColorEdit->SetColor(Gauge->FaceColor());
    dialog.SetSizeType(FSizeType);
    dialog.MinSkalaSpin->setValue(Gauge->ScaleMin());
    dialog.MaxSkalaSpin->setValue(Gauge->ScaleMax());
    dialog.SkalaTeilungSpin->setValue(Gauge->NumberMainTicks());
    dialog.SkalaUnterteilungSpin->setValue(Gauge->NumberSubTicks());
    dialog.IndMinSpin->setValue(Gauge->IndMinimum());
    dialog.IndMaxSpin->setValue(Gauge->IndMaximum());
    dialog.MinRangeCheck->setChecked(Gauge->ShowIndicatorMin());
    dialog.MidRangeCheck->setChecked(Gauge->ShowIndicatorMid());
    dialog.MaxRangeCheck->setChecked(Gauge->ShowIndicatorMax());
    dialog.MinRangeColorEdit->SetColor(Gauge->MinColor());
    dialog.MidRangeColorEdit->SetColor(Gauge->MidColor());
    dialog.MaxRangeColorEdit->SetColor(Gauge->MaxColor());
}

void TAnalogInstrumentForm::TakeBack(const TInstrumentKonfigDialog& dialog) {
    Apply(GeneralFrom(dialog), static_cast<const TAnalogKonfigForm&>(dialog).ScaleSettings());
}

void TAnalogInstrumentForm::Apply(const TInstrumentGeneral& general, const TScaleInstrumentSettings& s) {
    ApplyGeneral(general);
    Gauge->SetCaption(s.Einheit);
    Gauge->SetFaceColor(s.BaseColor);
    ApplySizeType(s.WidgetSize);
    // Both scale ends before the boundaries, which the gauge keeps inside.
    Gauge->SetScaleMin(s.MinSkala);
    Gauge->SetScaleMax(s.MaxSkala);
    Gauge->SetNumberMainTicks(s.SkalenTeilung);
    Gauge->SetNumberSubTicks(s.SkalenUnterTeilung);
    Gauge->SetIndMinimum(s.IndMin);
    Gauge->SetIndMaximum(s.IndMax);
    Gauge->SetShowIndicatorMin(s.EnableMinRange);
    Gauge->SetShowIndicatorMid(s.EnableMidRange);
    Gauge->SetShowIndicatorMax(s.EnableMaxRange);
    Gauge->SetMinColor(s.MinRangeColor);
    Gauge->SetMidColor(s.MidRangeColor);
    Gauge->SetMaxColor(s.MaxRangeColor);
    FormResize();
}

void TAnalogInstrumentForm::ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) {
    TScaleInstrumentSettings settings = ReadScaleInstrumentSettings(file);
    settings.WidgetSize = DialogSizeType(settings.WidgetSize);
    Apply(general, settings);
}

void TAnalogInstrumentForm::SaveState(QStringList& lines) {
    auto u = [](int32_t v) { return QString::number(static_cast<uint32_t>(v)); };
    SaveNameAndId(lines);
    lines << QStringLiteral("Einheit=") + Gauge->Caption() << TermLine()
          << QStringLiteral("WidgetColor=") + QString::number(Gauge->FaceColor())
          << QStringLiteral("SizeType=") + u(FSizeType)
          << QStringLiteral("MinWert=") + QString::number(Gauge->ScaleMin())
          << QStringLiteral("MaxWert=") + QString::number(Gauge->ScaleMax())
          << QStringLiteral("SkalenTeilung=") + u(Gauge->NumberMainTicks())
          << QStringLiteral("SkalenSubTeilung=") + u(Gauge->NumberSubTicks())
          << QStringLiteral("IndMinimum=") + u(Gauge->IndMinimum())
          << QStringLiteral("IndMaximum=") + u(Gauge->IndMaximum())
          << QStringLiteral("EnableMinRange=") + (Gauge->ShowIndicatorMin() ? "1" : "0")
          << QStringLiteral("EnableMidRange=") + (Gauge->ShowIndicatorMid() ? "1" : "0")
          << QStringLiteral("EnableMaxRange=") + (Gauge->ShowIndicatorMax() ? "1" : "0")
          << QStringLiteral("MinRangeColor=") + QString::number(Gauge->MinColor())
          << QStringLiteral("MidRangeColor=") + QString::number(Gauge->MidColor())
          << QStringLiteral("MaxRangeColor=") + QString::number(Gauge->MaxColor());
    SaveSignalLine(lines);
}

bool TAnalogInstrumentForm::LoadState(const QStringList& lines) {
    auto readColor = [&lines](const char* key, TColor current) {
        return static_cast<TColor>(
            ReadStateInt(lines, QString::fromLatin1(key), static_cast<int32_t>(current)));
    };
    ApplyGeneral(LoadGeneral(lines));
    Gauge->SetCaption(ReadStateString(lines, QStringLiteral("Einheit"), Gauge->Caption()));
    Gauge->SetFaceColor(readColor("WidgetColor", Gauge->FaceColor()));
    ApplySizeType(ReadStateInt(lines, QStringLiteral("SizeType"), FSizeType));
    Gauge->SetScaleMax(ReadStateInt(lines, QStringLiteral("MaxWert"), Gauge->ScaleMax()));
    Gauge->SetScaleMin(ReadStateInt(lines, QStringLiteral("MinWert"), Gauge->ScaleMin()));
    Gauge->SetNumberMainTicks(ReadStateInt(lines, QStringLiteral("SkalenTeilung"), Gauge->NumberMainTicks()));
    Gauge->SetNumberSubTicks(
        ReadStateInt(lines, QStringLiteral("SkalenSubTeilung"), Gauge->NumberSubTicks()));
    Gauge->SetIndMinimum(ReadStateInt(lines, QStringLiteral("IndMinimum"), Gauge->IndMinimum()));
    Gauge->SetIndMaximum(ReadStateInt(lines, QStringLiteral("IndMaximum"), Gauge->IndMaximum()));
    Gauge->SetShowIndicatorMin(ReadStateInt(lines, QStringLiteral("EnableMinRange"), 0) > 0);
    Gauge->SetShowIndicatorMid(ReadStateInt(lines, QStringLiteral("EnableMidRange"), 0) > 0);
    Gauge->SetShowIndicatorMax(ReadStateInt(lines, QStringLiteral("EnableMaxRange"), 0) > 0);
    Gauge->SetMinColor(readColor("MinRangeColor", Gauge->MinColor()));
    Gauge->SetMidColor(readColor("MidRangeColor", Gauge->MidColor()));
    Gauge->SetMaxColor(readColor("MaxRangeColor", Gauge->MaxColor()));
    FormResize();
    return true;
}
