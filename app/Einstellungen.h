#pragma once
// Settings dialog: bit rate, data bit rate and listen-only mode of the
// adapter (channel 1), and two display settings of the receive lists. Holds
// no state between uses.

#include <QDialog>
#include <cstdint>
#include <functional>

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
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;

private:
    void FillCan(const TEinstellungenValues& values);
    bool FConnected = false;
    TEinstellungenValues FFilled;
};
