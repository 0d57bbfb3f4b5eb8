#pragma once
// The "Kanäle" dialog: lists the channels, adds, removes and edits them
// (name, adapter, bit rate, data bit rate, listen-only, on/off). Works on a
// copy of the table; Result() is the table after "OK". Holds no state
// between uses.

#include "app/core/Channels.h"
#include "app/core/FTDI.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TPictureLists;

class TKanaeleForm : public QDialog {
    Q_OBJECT
public:
    // The list's columns.
    enum TColumn : int { ColNumber, ColName, ColAdapter, ColRates, ColListenOnly, ColActive, ColumnCount };

    TKanaeleForm(const TPictureLists& pictures, QWidget* parent = nullptr);

    // adapters: the attached ones, as the adapter list shows them. While
    // connected everything shows but nothing can be changed.
    void Fill(const TChannelTable& channels, const QVector<TAdapterInfo>& adapters, bool connected);
    const TChannelTable& Result() const { return FTable; }
    // Why "OK" cannot take the table (a name, an adapter twice); empty if it can.
    QString Problem() const;
    // Shows the channel in the edit controls.
    void SelectChannel(int index);
    int CurrentChannel() const { return FCurrent; }

    QTreeWidget* ChannelList;
    QGroupBox* ChannelBox;
    QLineEdit* NameEdit;
    QComboBox* AdapterCombo;
    QComboBox* BaudCombo;
    QComboBox* DataRateCombo;
    QCheckBox* ListenOnlyCheck;
    QCheckBox* ActiveCheck;
    QPushButton* AddBtn;
    QPushButton* RemoveBtn;
    QLabel* ProblemLabel;
    QLabel* ConnectedLabel;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;

private:
    void ShowCurrent();
    void FillAdapterCombo(int index);
    void TakeEdits();
    void RefreshRow(int index);
    void RefreshList();
    void RefreshProblem();

    TChannelTable FTable;
    QVector<TAdapterInfo> FAdapters;
    int FCurrent = 0;
    bool FConnected = false;
    bool FShowing = false; // the controls are being filled: no edit to take
};

class TUserDialogs;

// Runs the dialog on table with the adapters the enumeration lists; on "OK"
// table takes the result and true is returned.
bool EditChannels(TUserDialogs& dialogs, const TPictureLists& pictures, QWidget* parent,
                  TAdapterEnumeration& adapters, TChannelTable& table, bool connected);
