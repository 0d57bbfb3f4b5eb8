#pragma once
// Settings dialog: bit rate, data bit rate and listen-only mode of the
// adapter (channel 1), two display settings of the receive lists and the
// language. Holds no state between uses.

#include "translations/Translations.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TPictureLists;

struct TEinstellungenValues {
    int BaudIndex = 3;
    uint32_t DataKbits = 0; // CAN FD data bit rate; 0: classic CAN
    bool ListenOnly = true;
    int RxRefreshMs = 0;
    bool RxShowAscii = false;
    // Applies at the next start; none: German, the settings file without a choice.
    std::optional<TLanguage> Language;
};

class TEinstellungenForm : public QDialog {
    Q_OBJECT
public:
    TEinstellungenForm(const TPictureLists& pictures, QWidget* parent = nullptr);

    // Fills the controls; while connected the bit rate, data bit rate and
    // listen-only controls show the values but cannot be changed.
    void Fill(const TEinstellungenValues& values, bool connected);
    // The values after "OK": while connected, bit rate, data bit rate and
    // listen-only stay as they were.
    TEinstellungenValues Result(const TEinstellungenValues& before, bool connected) const;

    // "Kanäle...": opens the channel dialog with channel 1 as the controls
    // show it now; returns channel 1's values afterwards, which the CAN
    // controls then show.
    std::function<TEinstellungenValues(const TEinstellungenValues& now)> OpenChannels;

    QTabWidget* PageControl;
    QComboBox* CANBaudCombo;
    QComboBox* DataRateCombo;
    QCheckBox* ListenOnlyCheck;
    QPushButton* KanaeleBtn;
    QCheckBox* ASCIISpalteCheck;
    QSpinBox* RxRefreshRateSpin;
    QComboBox* SpracheCombo;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;

private:
    void FillCan(const TEinstellungenValues& values);
    bool FConnected = false;
    TEinstellungenValues FFilled;
};
