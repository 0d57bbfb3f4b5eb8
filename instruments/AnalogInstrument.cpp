#include "instruments/AnalogInstrument.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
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
    : TEmpfangPrototypForm(services, QStringLiteral("Analog Instrument"), parent) {
    RestrictTitleBar(*this, TTitleButton::Minimize);
    CloseOnlyByCommand();
    FClient = new QWidget;
    FClient->setAutoFillBackground(true);
    QPalette palette = FClient->palette();
    palette.setColor(QPalette::Window, Qt::white);
    FClient->setPalette(palette);
    Gauge = new TA3nalogGauge(FClient);
    Gauge->move(0, 0);
    setWidget(FClient);

    AnalogInstMenu = new QMenu(this);
    ConfigBtn = AnalogInstMenu->addAction(QStringLiteral("Konfigurieren"), this,
                                          &TAnalogInstrumentForm::ConfigBtnClick);
    AktivBtn =
        AnalogInstMenu->addAction(QStringLiteral("Aktiv"), this, &TAnalogInstrumentForm::AktivBtnClick);
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    AnalogInstMenu->addSeparator();
    DestroyBtn =
        AnalogInstMenu->addAction(QStringLiteral("Löschen"), this, &TAnalogInstrumentForm::DestroyBtnClick);
    FClient->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FClient, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { AnalogInstMenu->popup(FClient->mapToGlobal(pos)); });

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

void TAnalogInstrumentForm::ReceiveMessage(TNachricht* msg, bool&) {
    if (!FAktiv)
        return;
    int32_t value = 0;
    switch (FTerm.Evaluate(*msg, value)) {
    case TInstrumentTerm::TResult::Ignored:
        return;
    case TInstrumentTerm::TResult::Value:
        Gauge->SetPosition(value);
        return;
    case TInstrumentTerm::TResult::Failed:
        // Inactive before the box, so messages arriving meanwhile are ignored.
        FAktiv = false;
        UserDialogs().ShowError(this, FTerm.FailureText());
        return;
    }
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

QSize TAnalogInstrumentForm::ClientSize() const {
    return FClient->size();
}

void TAnalogInstrumentForm::AktivBtnClick() {
    FAktiv = AktivBtn->isChecked();
}

void TAnalogInstrumentForm::DestroyBtnClick() {
    CloseByCommand();
}

void TAnalogInstrumentForm::FillDialog(TAnalogKonfigForm& dialog) const {
    dialog.NameEdit->setText(Caption());
    dialog.SetCanId(FTerm.NachrichtenID);
    dialog.EinheitEdit->setText(Gauge->Caption());
    dialog.BerechnungsTermEdit->setText(FTerm.Term);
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

void TAnalogInstrumentForm::TakeBack(const TAnalogKonfigForm& dialog) {
    TInstrumentGeneral general;
    general.Name = dialog.NameEdit->text();
    general.CanID = dialog.CanId();
    general.Term = dialog.BerechnungsTermEdit->text();
    Apply(general, dialog.ScaleSettings());
}

void TAnalogInstrumentForm::Apply(const TInstrumentGeneral& general, const TScaleInstrumentSettings& s) {
    SetCaption(general.Name);
    FTerm.NachrichtenID = general.CanID;
    Gauge->SetCaption(s.Einheit);
    FTerm.Term = general.Term;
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

void TAnalogInstrumentForm::ConfigBtnClick() {
    TAnalogKonfigForm dialog(Services(), ClassName(), this);
    FillDialog(dialog);
    if (dialog.exec() == QDialog::Accepted)
        TakeBack(dialog);
}

void TAnalogInstrumentForm::ApplyInstrumentFile(const TIniFile& file) {
    TInstrumentGeneral general = ReadInstrumentGeneral(file);
    general.CanID = IdThroughDialog(Services().DisplaySettings(), general.CanID);
    TScaleInstrumentSettings settings = ReadScaleInstrumentSettings(file);
    if (settings.WidgetSize < 0 || settings.WidgetSize > 2)
        settings.WidgetSize = -1; // the dialog chooses no entry
    Apply(general, settings);
}

void TAnalogInstrumentForm::SaveState(QStringList& lines) {
    auto u = [](int32_t v) { return QString::number(static_cast<uint32_t>(v)); };
    lines << QStringLiteral("Name=") + Caption()
          << QStringLiteral("NachrichtenID=") + QString::number(FTerm.NachrichtenID)
          << QStringLiteral("Einheit=") + Gauge->Caption() << QStringLiteral("Term=") + FTerm.Term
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
}

bool TAnalogInstrumentForm::LoadState(const QStringList& lines) {
    auto readColor = [&lines](const char* key, TColor current) {
        return static_cast<TColor>(
            ReadStateInt(lines, QString::fromLatin1(key), static_cast<int32_t>(current)));
    };
    SetCaption(ReadStateString(lines, QStringLiteral("Name"), Caption()));
    FTerm.NachrichtenID = static_cast<uint32_t>(
        ReadStateInt(lines, QStringLiteral("NachrichtenID"), static_cast<int32_t>(FTerm.NachrichtenID)));
    Gauge->SetCaption(ReadStateString(lines, QStringLiteral("Einheit"), Gauge->Caption()));
    FTerm.Term = ReadStateString(lines, QStringLiteral("Term"), FTerm.Term);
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
