#include "instruments/WertAnzeige.h"

#include "app/core/IniFile.h"
#include "displays/ColorMapping.h"
#include "displays/LEDDisplay.h"
#include "instruments/ColorBox.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/WerteKonfig.h"
#include "instruments/core/InstrumentSizes.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <algorithm>

TWertAnzeigeForm::TWertAnzeigeForm(TMainServices& services, QWidget* parent)
    : TTermInstrumentForm(services, tr("Wert Anzeige"), parent) {
    SetUpMenuInstrument(Qt::black);
    LEDDisplay = new TLEDDisplay(FClient);
    LEDDisplay->move(Margin, 0);
    EinheitLabel = new QLabel(FClient);
    QFont font(QStringLiteral("Palatino Linotype"), 18, QFont::Bold);
    font.setStyleHint(QFont::Serif);
    EinheitLabel->setFont(font);

    SetColorLED(LEDDisplay->ColorLED());
    ApplySizeType(1);
    LEDDisplay->SetFractionDigits(0);
    LEDDisplay->SetValue(0);
    FormResize();
}

void TWertAnzeigeForm::SetColorLED(TColor color) {
    LEDDisplay->SetColorLED(color);
    QPalette palette = EinheitLabel->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    EinheitLabel->setPalette(palette);
}

void TWertAnzeigeForm::ShowValue(int32_t value, const TNachricht&) {
    LEDDisplay->SetValue(value);
}

void TWertAnzeigeForm::ShowSignalValue(const TSignalValue& value, const TSignal& signal, const TNachricht&) {
    LEDDisplay->SetValue(value.Phys);
    const QString* label = LabelOf(signal, value.Raw);
    if (label == FShownLabel)
        return;
    FShownLabel = label;
    EinheitLabel->setText(label ? *label : FEinheit);
}

void TWertAnzeigeForm::SignalChanged() {
    FormResize();
}

void TWertAnzeigeForm::ApplySizeType(int32_t sizeType) {
    if (sizeType == FSizeType)
        return;
    FSizeType = sizeType;
    TLedDisplayMeasures measures{};
    int points = 0;
    if (!TLEDDisplay::MeasuresForSizeType(sizeType, measures) || !UnitFontSizeForSizeType(sizeType, points))
        return; // other size types keep the previous measures
    LEDDisplay->ApplyMeasures(measures);
    QFont font = EinheitLabel->font();
    font.setPointSize(points);
    EinheitLabel->setFont(font);
}

void TWertAnzeigeForm::FormResize() {
    LEDDisplay->move(Margin, LEDDisplay->y());
    const QFontMetrics metrics(EinheitLabel->font());
    int labelWidth = metrics.horizontalAdvance(FEinheit);
    // Room for every value-table text, so a new value never resizes the window.
    if (SignalActive())
        for (const TValueLabel& entry : FSignal.Signal().Labels)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(entry.Text));
    FShownLabel = nullptr;
    const int labelHeight = metrics.height();
    const int bottom = LEDDisplay->y() + LEDDisplay->height() + Margin;
    EinheitLabel->setGeometry(LEDDisplay->x() + LEDDisplay->width() + Margin, bottom - labelHeight - Margin,
                              labelWidth, labelHeight);
    EinheitLabel->setText(FEinheit);
    FClient->setFixedSize(LEDDisplay->width() + labelWidth + 2 * Margin, bottom);
    FitToClient(*this);
}

std::unique_ptr<TInstrumentKonfigDialog> TWertAnzeigeForm::CreateDialog() {
    return std::make_unique<TWerteKonfigForm>(Services(), ClassName(), this);
}

void TWertAnzeigeForm::FillDialog(TInstrumentKonfigDialog& base) const {
    TTermInstrumentForm::FillDialog(base);
    auto& dialog = static_cast<TWerteKonfigForm&>(base);
    dialog.EinheitEdit->setText(FEinheit);
    dialog.ColorEdit->SetColor(LEDDisplay->ColorLED());
    dialog.SetSizeType(FSizeType);
    dialog.PrecDigitEdit->setValue(LEDDisplay->FractionDigits());
}

void TWertAnzeigeForm::TakeBack(const TInstrumentKonfigDialog& dialog) {
    Apply(GeneralFrom(dialog), static_cast<const TWerteKonfigForm&>(dialog).ValueSettings());
}

void TWertAnzeigeForm::Apply(const TInstrumentGeneral& general, const TValueDisplaySettings& s) {
    ApplyGeneral(general);
    FEinheit = s.Einheit;
    SetColorLED(s.BaseColor);
    ApplySizeType(s.WidgetSize);
    LEDDisplay->SetFractionDigits(s.PrecDigits);
    FormResize();
}

void TWertAnzeigeForm::ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) {
    TValueDisplaySettings settings = ReadValueDisplaySettings(file);
    settings.WidgetSize = DialogSizeType(settings.WidgetSize);
    settings.PrecDigits = std::clamp(settings.PrecDigits, 0, 3); // the dialog's spin edit
    Apply(general, settings);
}

void TWertAnzeigeForm::SaveState(QStringList& lines) {
    SaveNameAndId(lines);
    lines << TermLine() << QStringLiteral("Einheit=") + FEinheit
          << QStringLiteral("WidgetColor=") + QString::number(LEDDisplay->ColorLED())
          << QStringLiteral("SizeType=") + QString::number(static_cast<uint32_t>(FSizeType))
          << QStringLiteral("PrecDigits=") + QString::number(LEDDisplay->FractionDigits());
    SaveSignalLine(lines);
}

bool TWertAnzeigeForm::LoadState(const QStringList& lines) {
    ApplyGeneral(LoadGeneral(lines));
    FEinheit = ReadStateString(lines, QStringLiteral("Einheit"), FEinheit);
    SetColorLED(static_cast<TColor>(
        ReadStateInt(lines, QStringLiteral("WidgetColor"), static_cast<int32_t>(LEDDisplay->ColorLED()))));
    ApplySizeType(ReadStateInt(lines, QStringLiteral("SizeType"), FSizeType));
    LEDDisplay->SetFractionDigits(
        ReadStateInt(lines, QStringLiteral("PrecDigits"), LEDDisplay->FractionDigits()));
    FormResize();
    return true;
}
