#include "instruments/Oszillogramm.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "displays/RepaintThrottle.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/core/InstrumentFile.h"
#include "logfiles/core/FileErrors.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>
#include <functional>

namespace {
// Shows the plot picture; composing happens only when it is painted.
class TPlotView : public QWidget {
public:
    TPlotView(std::function<const QImage&()> picture, QWidget* parent)
        : QWidget(parent), FPicture(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // New samples: one repaint per screen refresh at most, not one per batch.
    void SamplesAdded() { FThrottle.Request(rect()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, FPicture());
    }

private:
    std::function<const QImage&()> FPicture;
    TRepaintThrottle FThrottle{*this};
};
// One font for all buttons, the largest up to the default in which every
// caption fits its button.
void FitCaptions(std::initializer_list<QPushButton*> buttons) {
    for (QPushButton* button : buttons)
        button->setIconSize(QSize(24, 12));
    QFont font = (*buttons.begin())->font();
    auto fits = [&] {
        for (QPushButton* button : buttons)
            if (button->sizeHint().width() > button->width())
                return false;
        return true;
    };
    while (!fits() && font.pointSizeF() > 6.5) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        for (QPushButton* button : buttons)
            button->setFont(font);
    }
}

} // namespace

TOszillogrammForm::TOszillogrammForm(TMainServices& services, QWidget* parent)
    : TTermInstrumentForm(services, tr("Oszillogramm"), parent),
      FPlotPixels(PlotWidth * PlotHeight, PlotBackgroundColor),
      FGridPixels(GridWidth * PlotHeight, PlotBackgroundColor),
      FPlotBild(reinterpret_cast<const uchar*>(FPlotPixels.data()), PlotWidth, PlotHeight, PlotWidth * 4,
                QImage::Format_RGB32),
      FGitterBild(reinterpret_cast<const uchar*>(FGridPixels.data()), GridWidth, PlotHeight, GridWidth * 4,
                  QImage::Format_RGB32) {
    AktivChecker = new QCheckBox(tr("Aktiv"), FClient);
    // A longer caption (another language) moves the buttons to the right.
    const QStyle* style = AktivChecker->style();
    const int aktivWidth =
        std::max(52, style->pixelMetric(QStyle::PM_IndicatorWidth) +
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                         AktivChecker->fontMetrics().horizontalAdvance(AktivChecker->text()) + 2);
    const int shift = aktivWidth - 52;
    AktivChecker->setGeometry(5, 10, aktivWidth, 17);
    AktivChecker->setToolTip(tr("Empfang Aktiv"));
    SpeichernBtn = new QPushButton(services.ButtonImage(BtnSave), tr("Daten Speichern"), FClient);
    SpeichernBtn->setGeometry(60 + shift, 5, 111, 25);
    LoeschenBtn = new QPushButton(services.ButtonImage(BtnCancel), tr("Daten löschen"), FClient);
    LoeschenBtn->setGeometry(180 + shift, 5, 111, 25);
    KonfigBtn = new QPushButton(services.ButtonImage(BtnConfigure), tr("Konfigurieren"), FClient);
    KonfigBtn->setGeometry(300 + shift, 5, 96, 25);
    KonfigBtn->setToolTip(tr("Konfiguration"));
    // The pictures are 32 x 16; drawn a little smaller, and in a smaller font
    // where needed, the captions fit the buttons' fixed widths.
    FitCaptions({SpeichernBtn, LoeschenBtn, KonfigBtn});
    connect(SpeichernBtn, &QPushButton::clicked, this, &TOszillogrammForm::SpeichernBtnClick);
    connect(LoeschenBtn, &QPushButton::clicked, this, &TOszillogrammForm::LoeschenBtnClick);
    connect(KonfigBtn, &QPushButton::clicked, this, &TOszillogrammForm::ConfigBtnClick);

    RahmenBevel = new QFrame(FClient);
    RahmenBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RahmenBevel->setGeometry(Margin, KonfigBtn->y() + KonfigBtn->height() + Margin, PlotWidth + 2,
                             PlotHeight + 2);
    FPlotView = new TPlotView([this]() -> const QImage& { return PlotBild(); }, FClient);
    FPlotView->setGeometry(QRect(PlotOrigin, QSize(PlotWidth, PlotHeight)));
    FClient->setFixedSize(PlotWidth + 2 * Margin + 2, PlotHeight + PlotOrigin.y() + Margin + 2);
    FitToClient(*this);
    DrawGrid();
}

bool TOszillogrammForm::Aktiv() const {
    return AktivChecker->isChecked();
}

void TOszillogrammForm::Deactivate() {
    AktivChecker->setChecked(false);
}

void TOszillogrammForm::ShowValue(int32_t value, const TNachricht& msg) {
    FMesswerte.Append({value, msg.TimeMs()});
    FPlotStale = true;
    static_cast<TPlotView*>(FPlotView)->SamplesAdded();
}

void TOszillogrammForm::ShowSignalValue(const TSignalValue& value, const TSignal&, const TNachricht& msg) {
    ShowValue(NearestInt32(value.Phys), msg);
}

void TOszillogrammForm::DrawGrid() {
    DrawGridPixels(FGridPixels.data());
    FPlotStale = true;
}

void TOszillogrammForm::ComposeIfNeeded() {
    if (!FPlotStale)
        return;
    ComposePlotPixels(FGridPixels.data(), FMesswerte, FMinWert, FMaxWert, FPlotPixels.data());
    FPlotStale = false;
}

const QImage& TOszillogrammForm::PlotBild() {
    ComposeIfNeeded();
    return FPlotBild;
}

void TOszillogrammForm::FormPaint() {
    FPlotStale = true;
    ComposeIfNeeded();
    FPlotView->update();
}

void TOszillogrammForm::ClearSamples() {
    FMesswerte.Clear();
    FPlotStale = true;
}

void TOszillogrammForm::LoeschenBtnClick() {
    ClearSamples();
    FormPaint();
}

std::unique_ptr<TInstrumentKonfigDialog> TOszillogrammForm::CreateDialog() {
    return std::make_unique<TAnalogKonfigForm>(Services(), ClassName(), this);
}

void TOszillogrammForm::FillDialog(TInstrumentKonfigDialog& base) const {
    TTermInstrumentForm::FillDialog(base);
    auto& dialog = static_cast<TAnalogKonfigForm&>(base);
    dialog.MinSkalaSpin->setValue(FMinWert);
    dialog.MaxSkalaSpin->setValue(FMaxWert);
}

void TOszillogrammForm::TakeBack(const TInstrumentKonfigDialog& base) {
    const auto& dialog = static_cast<const TAnalogKonfigForm&>(base);
    Apply(GeneralFrom(dialog), dialog.MinSkalaSpin->value(), dialog.MaxSkalaSpin->value());
}

void TOszillogrammForm::Apply(const TInstrumentGeneral& general, int32_t minWert, int32_t maxWert) {
    ApplyGeneral(general);
    FMinWert = minWert;
    FMaxWert = maxWert;
    DrawGrid();
    FormPaint();
}

void TOszillogrammForm::ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) {
    const TScaleInstrumentSettings settings = ReadScaleInstrumentSettings(file);
    Apply(general, settings.MinSkala, settings.MaxSkala);
}

void TOszillogrammForm::SpeichernBtnClick() {
    TFileDialogRequest request;
    request.Title = tr("Daten-Log speichern");
    request.DefaultSuffix = QStringLiteral("csv");
    request.Filter = tr("Daten-Log (*.csv);;Alle Dateien (*)");
    request.FileName = FLogDateiName.isEmpty() ? Caption() + QStringLiteral(".csv") : FLogDateiName;
    const QString fileName = Services().Dialogs().GetSaveFileName(this, request);
    if (fileName.isEmpty())
        return;
    FLogDateiName = fileName;
    // A failed write leaves any earlier file of that name untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        Services().Dialogs().ShowError(
            this, tr("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(fileName, FileErrorReason(file)));
        return;
    }
    TFileError error;
    if (!WriteDataLog(file, FMesswerte))
        error = FileErrorOf(file);
    if (error.Kind != QFileDevice::NoError || !CommitWhole(file, &error))
        Services().Dialogs().ShowError(
            this, tr("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(fileName, error.German()));
}

void TOszillogrammForm::SaveState(QStringList& lines) {
    SaveNameAndId(lines);
    lines << TermLine() << QStringLiteral("MinWert=") + QString::number(FMinWert)
          << QStringLiteral("MaxWert=") + QString::number(FMaxWert);
    SaveSignalLine(lines);
}

bool TOszillogrammForm::LoadState(const QStringList& lines) {
    const int32_t minWert = ReadStateInt(lines, QStringLiteral("MinWert"), FMinWert);
    const int32_t maxWert = ReadStateInt(lines, QStringLiteral("MaxWert"), FMaxWert);
    Apply(LoadGeneral(lines), minWert, maxWert);
    return true;
}
