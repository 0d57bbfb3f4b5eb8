#pragma once
// Settings dialog: bit rate and listen-only mode of the adapter, and two
// display settings of the receive lists. Holds no state between uses.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TPictureLists;

struct TEinstellungenValues {
    int BaudIndex = 3;
    bool ListenOnly = true;
    int RxRefreshMs = 0;
    bool RxShowAscii = false;
};

class TEinstellungenForm : public QDialog {
    Q_OBJECT
public:
    TEinstellungenForm(const TPictureLists& pictures, QWidget* parent = nullptr);

    // Fills the controls; while connected the bit rate and listen-only
    // controls show the values but cannot be changed.
    void Fill(const TEinstellungenValues& values, bool connected);
    // The values after "OK": while connected, bit rate and listen-only stay
    // as they were.
    TEinstellungenValues Result(const TEinstellungenValues& before, bool connected) const;

    QTabWidget* PageControl;
    QComboBox* CANBaudCombo;
    QCheckBox* ListenOnlyCheck;
    QCheckBox* ASCIISpalteCheck;
    QSpinBox* RxRefreshRateSpin;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;
};
