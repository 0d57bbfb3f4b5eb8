#include "instruments/WertAnzeige.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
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
    : TEmpfangPrototypForm(services, QStringLiteral("Wert Anzeige"), parent) {
    RestrictTitleBar(*this, TTitleButton::Minimize);
    CloseOnlyByCommand();
    FClient = new QWidget;
    FClient->setAutoFillBackground(true);
    QPalette palette = FClient->palette();
    palette.setColor(QPalette::Window, Qt::black);
    FClient->setPalette(palette);
    LEDDisplay = new TLEDDisplay(FClient);
    LEDDisplay->move(Margin, 0);
    EinheitLabel = new QLabel(FClient);
    QFont font(QStringLiteral("Palatino Linotype"), 18, QFont::Bold);
    font.setStyleHint(QFont::Serif);
    EinheitLabel->setFont(font);
    setWidget(FClient);

    WertAnzMenu = new QMenu(this);
    ConfigBtn =
        WertAnzMenu->addAction(QStringLiteral("Konfigurieren"), this, &TWertAnzeigeForm::ConfigBtnClick);
    AktivBtn = WertAnzMenu->addAction(QStringLiteral("Aktiv"), this, &TWertAnzeigeForm::AktivBtnClick);
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    WertAnzMenu->addSeparator();
    DestroyBtn = WertAnzMenu->addAction(QStringLiteral("Löschen"), this, &TWertAnzeigeForm::DestroyBtnClick);
    FClient->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FClient, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { WertAnzMenu->popup(FClient->mapToGlobal(pos)); });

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

void TWertAnzeigeForm::ReceiveMessage(TNachricht* msg, bool&) {
    if (!FAktiv)
        return;
    int32_t value = 0;
    switch (FTerm.Evaluate(*msg, value)) {
    case TInstrumentTerm::TResult::Ignored:
        return;
    case TInstrumentTerm::TResult::Value:
        LEDDisplay->SetValue(value);
        return;
    case TInstrumentTerm::TResult::Failed:
        // Inactive before the box, so messages arriving meanwhile are ignored.
        FAktiv = false;
        UserDialogs().ShowError(this, FTerm.FailureText());
        return;
    }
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
    const int labelWidth = metrics.horizontalAdvance(FEinheit);
    const int labelHeight = metrics.height();
    const int bottom = LEDDisplay->y() + LEDDisplay->height() + Margin;
    EinheitLabel->setGeometry(LEDDisplay->x() + LEDDisplay->width() + Margin, bottom - labelHeight - Margin,
                              labelWidth, labelHeight);
    EinheitLabel->setText(FEinheit);
    FClient->setFixedSize(LEDDisplay->width() + labelWidth + 2 * Margin, bottom);
    FitToClient(*this);
}

QSize TWertAnzeigeForm::ClientSize() const {
    return FClient->size();
}

void TWertAnzeigeForm::AktivBtnClick() {
    FAktiv = AktivBtn->isChecked();
}

void TWertAnzeigeForm::DestroyBtnClick() {
    CloseByCommand();
}

void TWertAnzeigeForm::FillDialog(TWerteKonfigForm& dialog) const {
    dialog.NameEdit->setText(Caption());
    dialog.SetCanId(FTerm.NachrichtenID);
    dialog.BerechnungsTermEdit->setText(FTerm.Term);
    dialog.EinheitEdit->setText(FEinheit);
    dialog.ColorEdit->SetColor(LEDDisplay->ColorLED());
    dialog.SetSizeType(FSizeType);
    dialog.PrecDigitEdit->setValue(LEDDisplay->FractionDigits());
}

void TWertAnzeigeForm::TakeBack(const TWerteKonfigForm& dialog) {
    TInstrumentGeneral general;
    general.Name = dialog.NameEdit->text();
    general.CanID = dialog.CanId();
    general.Term = dialog.BerechnungsTermEdit->text();
    Apply(general, dialog.ValueSettings());
}

void TWertAnzeigeForm::Apply(const TInstrumentGeneral& general, const TValueDisplaySettings& s) {
    SetCaption(general.Name);
    FTerm.NachrichtenID = general.CanID;
    FTerm.Term = general.Term;
    FEinheit = s.Einheit;
    SetColorLED(s.BaseColor);
    ApplySizeType(s.WidgetSize);
    LEDDisplay->SetFractionDigits(s.PrecDigits);
    FormResize();
}

void TWertAnzeigeForm::ConfigBtnClick() {
    TWerteKonfigForm dialog(Services(), ClassName(), this);
    FillDialog(dialog);
    if (dialog.exec() == QDialog::Accepted)
        TakeBack(dialog);
}

void TWertAnzeigeForm::ApplyInstrumentFile(const TIniFile& file) {
    TInstrumentGeneral general = ReadInstrumentGeneral(file);
    general.CanID = IdThroughDialog(Services().DisplaySettings(), general.CanID);
    TValueDisplaySettings settings = ReadValueDisplaySettings(file);
    if (settings.WidgetSize < 0 || settings.WidgetSize > 2)
        settings.WidgetSize = -1;                                // the dialog chooses no entry
    settings.PrecDigits = std::clamp(settings.PrecDigits, 0, 3); // the dialog's spin edit
    Apply(general, settings);
}

void TWertAnzeigeForm::SaveState(QStringList& lines) {
    lines << QStringLiteral("Name=") + Caption()
          << QStringLiteral("NachrichtenID=") + QString::number(FTerm.NachrichtenID)
          << QStringLiteral("Term=") + FTerm.Term << QStringLiteral("Einheit=") + FEinheit
          << QStringLiteral("WidgetColor=") + QString::number(LEDDisplay->ColorLED())
          << QStringLiteral("SizeType=") + QString::number(static_cast<uint32_t>(FSizeType))
          << QStringLiteral("PrecDigits=") + QString::number(LEDDisplay->FractionDigits());
}

bool TWertAnzeigeForm::LoadState(const QStringList& lines) {
    SetCaption(ReadStateString(lines, QStringLiteral("Name"), Caption()));
    FTerm.NachrichtenID = static_cast<uint32_t>(
        ReadStateInt(lines, QStringLiteral("NachrichtenID"), static_cast<int32_t>(FTerm.NachrichtenID)));
    FTerm.Term = ReadStateString(lines, QStringLiteral("Term"), FTerm.Term);
    FEinheit = ReadStateString(lines, QStringLiteral("Einheit"), FEinheit);
    SetColorLED(static_cast<TColor>(
        ReadStateInt(lines, QStringLiteral("WidgetColor"), static_cast<int32_t>(LEDDisplay->ColorLED()))));
    ApplySizeType(ReadStateInt(lines, QStringLiteral("SizeType"), FSizeType));
    LEDDisplay->SetFractionDigits(
        ReadStateInt(lines, QStringLiteral("PrecDigits"), LEDDisplay->FractionDigits()));
    FormResize();
    return true;
}
