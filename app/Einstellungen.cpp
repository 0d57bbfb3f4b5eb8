#include "app/Einstellungen.h"

#include "app/Pictures.h"
#include "app/core/Channels.h"
#include "app/core/StatusTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TEinstellungenForm::TEinstellungenForm(const TPictureLists& pictures, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Einstellungen"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    PageControl = new QTabWidget(this);

    auto* canSheet = new QWidget;
    auto* canLayout = new QVBoxLayout(canSheet);
    canLayout->addWidget(new QLabel(tr("CAN-Baudrate")));
    CANBaudCombo = new QComboBox;
    CANBaudCombo->setEditable(false);
    canLayout->addWidget(CANBaudCombo);
    canLayout->addWidget(new QLabel(tr("Datenrate")));
    DataRateCombo = new QComboBox;
    DataRateCombo->setEditable(false);
    DataRateCombo->setToolTip(tr("Datenrate der CAN-FD-Nachrichten; „aus“: klassisches CAN"));
    canLayout->addWidget(DataRateCombo);
    ListenOnlyCheck = new QCheckBox(tr("Lauschmodus (listen only)"));
    ListenOnlyCheck->setToolTip(tr("Lauschmodus / Listen only"));
    canLayout->addWidget(ListenOnlyCheck);
    KanaeleBtn = new QPushButton(tr("Kanäle..."));
    KanaeleBtn->setToolTip(tr("Mehrere Busse: ein Adapter je Kanal"));
    connect(KanaeleBtn, &QPushButton::clicked, this, [this] {
        if (OpenChannels)
            FillCan(OpenChannels(Result(FFilled, FConnected)));
    });
    auto* channelsRow = new QHBoxLayout;
    channelsRow->addWidget(KanaeleBtn);
    channelsRow->addStretch();
    canLayout->addLayout(channelsRow);
    canLayout->addStretch();
    PageControl->addTab(canSheet, tr("CAN-Bus"));

    auto* displaySheet = new QWidget;
    auto* displayLayout = new QVBoxLayout(displaySheet);
    ASCIISpalteCheck = new QCheckBox(tr("Empfang ASCII anzeigen"));
    displayLayout->addWidget(ASCIISpalteCheck);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(tr("Auffrischrate")));
    RxRefreshRateSpin = new QSpinBox;
    RxRefreshRateSpin->setRange(0, 5000);
    // Text that is no number, an emptied field too, counts as 0.
    RxRefreshRateSpin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    rateRow->addWidget(RxRefreshRateSpin, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("ms")));
    displayLayout->addLayout(rateRow);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(new QLabel(tr("Sprache")));
    SpracheCombo = new QComboBox;
    SpracheCombo->setObjectName(QStringLiteral("SpracheCombo"));
    // Each language in its own words, so either can be found again.
    SpracheCombo->addItem(QStringLiteral("Deutsch"), int(TLanguage::German));
    SpracheCombo->addItem(QStringLiteral("English"), int(TLanguage::English));
    languageRow->addWidget(SpracheCombo, 1);
    displayLayout->addLayout(languageRow);
    auto* restartNote = new QLabel(tr("Die Sprache gilt nach einem Neustart."));
    restartNote->setWordWrap(true);
    displayLayout->addWidget(restartNote);
    displayLayout->addStretch();
    PageControl->addTab(displaySheet, tr("Anzeige"));

    OKBtn = new QPushButton(pictures.ButtonIcon(BtnOk), QStringLiteral("OK"));
    OKBtn->setDefault(true);
    AbbrechenBtn = new QPushButton(pictures.ButtonIcon(BtnCancel), tr("Abbrechen"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(AbbrechenBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    PageControl->setCurrentIndex(0);
    setFixedSize(sizeHint().expandedTo(QSize(247, 202)));
}

void TEinstellungenForm::Fill(const TEinstellungenValues& v, bool connected) {
    FConnected = connected;
    FFilled = v;
    FillCan(v);
    RxRefreshRateSpin->setValue(v.RxRefreshMs);
    ASCIISpalteCheck->setChecked(v.RxShowAscii);
    SpracheCombo->setCurrentIndex(SpracheCombo->findData(int(v.Language.value_or(TLanguage::German))));
}

void TEinstellungenForm::FillCan(const TEinstellungenValues& v) {
    CANBaudCombo->clear();
    for (int i = 0; i < BaudRateCount; ++i)
        CANBaudCombo->addItem(BaudRateName(i));
    CANBaudCombo->setCurrentIndex(v.BaudIndex >= 0 && v.BaudIndex < BaudRateCount ? v.BaudIndex : -1);
    DataRateCombo->clear();
    for (const uint32_t kbits : DataRateChoices())
        DataRateCombo->addItem(DataRateName(kbits), kbits);
    // A rate of the file that is not offered is kept and shown.
    if (DataRateCombo->findData(v.DataKbits) < 0)
        DataRateCombo->addItem(DataRateName(v.DataKbits), v.DataKbits);
    DataRateCombo->setCurrentIndex(DataRateCombo->findData(v.DataKbits));
    ListenOnlyCheck->setChecked(v.ListenOnly);
    CANBaudCombo->setEnabled(!FConnected);
    DataRateCombo->setEnabled(!FConnected);
    ListenOnlyCheck->setEnabled(!FConnected);
}

TEinstellungenValues TEinstellungenForm::Result(const TEinstellungenValues& before, bool connected) const {
    TEinstellungenValues v = before;
    if (!connected) {
        // No selection leaves the bit rate as it was.
        if (CANBaudCombo->currentIndex() >= 0)
            v.BaudIndex = CANBaudCombo->currentIndex();
        if (DataRateCombo->currentIndex() >= 0)
            v.DataKbits = DataRateCombo->currentData().toUInt();
        v.ListenOnly = ListenOnlyCheck->isChecked();
    }
    v.RxShowAscii = ASCIISpalteCheck->isChecked();
    // The text as it stands, also while the field still has the focus.
    RxRefreshRateSpin->interpretText();
    v.RxRefreshMs = RxRefreshRateSpin->value();
    // German left as it was keeps a file without a choice so.
    const auto language = TLanguage(SpracheCombo->currentData().toInt());
    if (language != before.Language.value_or(TLanguage::German))
        v.Language = language;
    return v;
}
