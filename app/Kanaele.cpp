/*
 * Edits a table of CAN channels in a dialog that works on its own copy. EditChannels passes table
 * and adapters to Fill, which builds the list and selects the first channel; selecting shows that
 * channel in the fields below. A user's change runs back through TakeEdits into the copy, then
 * refreshes the row and the problem text, which decides whether OK is enabled. FShowing is set
 * while code fills the widgets, so their signals are not taken for user input. FConnected turns
 * the dialog into a mere view. The caller's table changes only after OK with a real difference.
 */
#include "app/Kanaele.h"

#include "app/Pictures.h"
#include "app/UserDialogs.h"
#include "app/core/SettingsFile.h"
#include "app/core/StatusTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Creates the widgets and connections without channel data; Fill has to run before the dialog is
// shown, since the fields refer to a channel of the table.
TKanaeleForm::TKanaeleForm(const TPictureLists& pictures, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Kanäle"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ChannelList = new QTreeWidget;
    ChannelList->setRootIsDecorated(false);
    ChannelList->setUniformRowHeights(true);
    ChannelList->setAllColumnsShowFocus(true);
    ChannelList->setHeaderLabels(
        {tr("Nr."), tr("Name"), tr("Adapter"), tr("Bitrate"), tr("Lauschmodus"), tr("Ein")});
    ChannelList->header()->setStretchLastSection(false);
    ChannelList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Rebuilding the list or selecting a row from code also changes the current item; FShowing
    // keeps those changes from selecting a channel again.
    connect(ChannelList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !FShowing)
            SelectChannel(ChannelList->indexOfTopLevelItem(item));
    });

    AddBtn = new QPushButton(tr("Hinzufügen"));
    RemoveBtn = new QPushButton(tr("Entfernen"));
    connect(AddBtn, &QPushButton::clicked, this, [this] {
        // When the table refuses another channel nothing happens. Otherwise the last entry is
        // selected, with its name marked so that typing replaces it.
        if (FTable.Add()) {
            RefreshList();
            SelectChannel(FTable.Count() - 1);
            NameEdit->setFocus();
            NameEdit->selectAll();
        }
    });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] {
        if (FTable.Remove(FCurrent)) {
            RefreshList();
            // The index stays, so the next channel moves up into view; after the last one is
            // removed, the new last is taken. With three channels and index 2 removed, min(2, 1)
            // selects index 1.
            SelectChannel(std::min(FCurrent, FTable.Count() - 1));
        }
    });
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(AddBtn);
    listButtons->addWidget(RemoveBtn);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(ChannelList, 1);
    listRow->addLayout(listButtons);

    ChannelBox = new QGroupBox;
    auto* form = new QFormLayout(ChannelBox);
    NameEdit = new QLineEdit;
    NameEdit->setMaxLength(int(MaxChannelNameLength));
    NameEdit->setToolTip(tr("Kurzer Name des Busses, z. B. PT oder Chassis"));
    form->addRow(tr("Name"), NameEdit);
    AdapterCombo = new QComboBox;
    form->addRow(tr("Adapter"), AdapterCombo);
    BaudCombo = new QComboBox;
    // Entries are added in index order, so a position in this combo box is the channel's BaudIndex
    // itself.
    for (int i = 0; i < BaudRateCount; ++i)
        BaudCombo->addItem(BaudRateName(i));
    form->addRow(tr("CAN-Baudrate"), BaudCombo);
    DataRateCombo = new QComboBox;
    DataRateCombo->setToolTip(tr("Datenrate der CAN-FD-Nachrichten; „aus“: klassisches CAN"));
    form->addRow(tr("Datenrate"), DataRateCombo);
    ListenOnlyCheck = new QCheckBox(tr("Lauschmodus (listen only)"));
    form->addRow(ListenOnlyCheck);
    ActiveCheck = new QCheckBox(tr("Ein: wird mit „Verbinden“ verbunden"));
    form->addRow(ActiveCheck);
    // textEdited and activated report user actions only, but toggled also fires when code calls
    // setChecked, which is why TakeEdits has to test FShowing.
    connect(NameEdit, &QLineEdit::textEdited, this, &TKanaeleForm::TakeEdits);
    connect(AdapterCombo, &QComboBox::activated, this, &TKanaeleForm::TakeEdits);
    connect(BaudCombo, &QComboBox::activated, this, &TKanaeleForm::TakeEdits);
    connect(DataRateCombo, &QComboBox::activated, this, &TKanaeleForm::TakeEdits);
    connect(ListenOnlyCheck, &QCheckBox::toggled, this, &TKanaeleForm::TakeEdits);
    connect(ActiveCheck, &QCheckBox::toggled, this, &TKanaeleForm::TakeEdits);

    ProblemLabel = new QLabel;
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
    ProblemLabel->hide();
    ConnectedLabel = new QLabel(tr("Während der Verbindung nur zur Ansicht: zum Ändern erst trennen."));
    ConnectedLabel->setWordWrap(true);
    ConnectedLabel->hide();

    OKBtn = new QPushButton(pictures.ButtonIcon(BtnOk), tr("OK"));
    OKBtn->setDefault(true);
    AbbrechenBtn = new QPushButton(pictures.ButtonIcon(BtnCancel), tr("Abbrechen"));
    // While connected, OK ends like Cancel, so the caller sees no acceptance. Otherwise the table
    // is checked once more at the click, independent of the button's state.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (FConnected)
            reject(); // nothing could change
        else if (Problem().isEmpty())
            accept();
    });
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(AbbrechenBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listRow, 1);
    layout->addWidget(ChannelBox);
    layout->addWidget(ProblemLabel);
    layout->addWidget(ConnectedLabel);
    layout->addLayout(buttons);
    resize(560, 420);
}

void TKanaeleForm::Fill(const TChannelTable& channels, const QVector<TAdapterInfo>& adapters,
                        bool connected) {
    FTable = channels;
    FAdapters = adapters;
    FConnected = connected;
    ConnectedLabel->setVisible(connected);
    // This enables or disables all the fields alike. The calls below then narrow it for the two
    // buttons by the number of channels, so they must come after this loop and after FConnected is
    // set.
    for (QWidget* w : std::initializer_list<QWidget*>{NameEdit, AdapterCombo, BaudCombo, DataRateCombo,
                                                      ListenOnlyCheck, ActiveCheck, AddBtn, RemoveBtn})
        w->setEnabled(!connected);
    RefreshList();
    SelectChannel(0);
}

// Rebuilds every row from the table, needed when channels are added or removed. The selection is
// lost with the old items, so callers select a channel afterwards.
void TKanaeleForm::RefreshList() {
    FShowing = true;
    ChannelList->clear();
    for (int i = 0; i < FTable.Count(); ++i) {
        auto* item = new QTreeWidgetItem(ChannelList);
        item->setTextAlignment(ColNumber, Qt::AlignRight | Qt::AlignVCenter);
        RefreshRow(i);
    }
    FShowing = false;
    AddBtn->setEnabled(!FConnected && FTable.Count() < MaxChannels);
    RefreshProblem();
}

// Rewrites the texts of an existing row in place, which keeps the selection while the user types.
// Numbers are shown from 1: index 0 is channel 1.
void TKanaeleForm::RefreshRow(int index) {
    QTreeWidgetItem* item = ChannelList->topLevelItem(index);
    if (!item)
        return;
    const TChannel& c = FTable.At(index);
    item->setText(ColNumber, QString::number(index + 1));
    item->setText(ColName, c.Name);
    item->setText(ColAdapter, c.DongleSerial.isEmpty() ? QStringLiteral("–") : c.DongleSerial);
    item->setText(ColRates, ChannelRatesText(c));
    item->setText(ColListenOnly, c.ListenOnly ? tr("ja") : tr("nein"));
    item->setText(ColActive, c.Active ? tr("ein") : tr("aus"));
}

// Makes a channel the current one in both list and fields. An index outside the table is ignored
// and leaves the current channel as it was.
void TKanaeleForm::SelectChannel(int index) {
    if (index < 0 || index >= FTable.Count())
        return;
    FCurrent = index;
    FShowing = true;
    ChannelList->setCurrentItem(ChannelList->topLevelItem(index));
    // The flag is a plain bool, not a counter: ShowCurrent sets and clears it for itself.
    FShowing = false;
    ShowCurrent();
}

void TKanaeleForm::FillAdapterCombo(int index) {
    const QString serial = FTable.At(index).DongleSerial;
    AdapterCombo->clear();
    // Channel 1 without an adapter is chosen when connecting, as ever; a
    // further channel takes the first adapter no other channel has.
    AdapterCombo->addItem(index == 0 ? tr("(beim Verbinden wählen)") : tr("(erster freier Adapter)"),
                          QString());
    bool listed = serial.isEmpty();
    for (const TAdapterInfo& a : FAdapters) {
        // The entry's data is the serial number cut to the length limit, the form compared with
        // the table and stored by TakeEdits; the visible text keeps the full number.
        const QString s = a.SerialNumber.left(MaxDongleSerialLength);
        AdapterCombo->addItem(a.Description + tr(", Ser.Nr.: ") + a.SerialNumber, s);
        listed |= s == serial;
    }
    // A stored adapter that is not attached gets an entry of its own. Without it the first entry
    // would be selected, and the next edit of any field would erase the stored serial number.
    if (!listed)
        AdapterCombo->addItem(tr("%1 (nicht angeschlossen)").arg(serial), serial);
    AdapterCombo->setCurrentIndex(std::max(0, AdapterCombo->findData(serial)));
}

// Loads the current channel into the fields. FShowing must cover all of it: setting the
// listen-only box can fire toggled while the active box still shows the previous channel, and
// TakeEdits would then write that old state into this one.
void TKanaeleForm::ShowCurrent() {
    FShowing = true;
    const TChannel& c = FTable.At(FCurrent);
    ChannelBox->setTitle(tr("Kanal %1").arg(FCurrent + 1));
    NameEdit->setText(c.Name);
    FillAdapterCombo(FCurrent);
    // A baud index out of range shows as no selection; TakeEdits then leaves the stored value
    // alone until the user picks a rate.
    BaudCombo->setCurrentIndex(c.BaudIndex >= 0 && c.BaudIndex < BaudRateCount ? c.BaudIndex : -1);
    DataRateCombo->clear();
    for (const uint32_t kbits : DataRateChoices())
        DataRateCombo->addItem(DataRateName(kbits), kbits);
    // A data rate outside the offered choices is added as an extra entry. Otherwise nothing would
    // be selected, and the next edit would store 0 in its place.
    if (DataRateCombo->findData(c.DataKbits) < 0)
        DataRateCombo->addItem(DataRateName(c.DataKbits), c.DataKbits);
    DataRateCombo->setCurrentIndex(DataRateCombo->findData(c.DataKbits));
    ListenOnlyCheck->setChecked(c.ListenOnly);
    ActiveCheck->setChecked(c.Active);
    // The last remaining channel cannot be removed here, so the dialog has one to show.
    RemoveBtn->setEnabled(!FConnected && FTable.Count() > 1);
    FShowing = false;
}

// Copies all fields into the current channel, whichever of them changed. The name is stored
// without surrounding blanks, while the edit field keeps them so that typing is not disturbed.
void TKanaeleForm::TakeEdits() {
    if (FShowing || FConnected)
        return;
    TChannel& c = FTable.At(FCurrent);
    c.Name = NameEdit->text().trimmed();
    c.DongleSerial = AdapterCombo->currentData().toString();
    if (BaudCombo->currentIndex() >= 0)
        c.BaudIndex = BaudCombo->currentIndex();
    c.DataKbits = DataRateCombo->currentData().toUInt();
    c.ListenOnly = ListenOnlyCheck->isChecked();
    c.Active = ActiveCheck->isChecked();
    RefreshRow(FCurrent);
    RefreshProblem();
}

// Returns the first problem found, or an empty string. Names come before adapters. Channels
// without a fixed adapter are not compared, but switched-off ones are: if channels 1 and 3 share a
// serial number, i = 0 and j = 2 give a message naming 1 and 3.
QString TKanaeleForm::Problem() const {
    // The channel being edited first: its name is the one to mend.
    QString why = FTable.NameProblem(FCurrent, FTable.At(FCurrent).Name);
    for (int i = 0; i < FTable.Count() && why.isEmpty(); ++i)
        why = FTable.NameProblem(i, FTable.At(i).Name);
    if (!why.isEmpty())
        return why;
    // The library opens an adapter under one channel only.
    for (int i = 0; i < FTable.Count(); ++i)
        for (int j = i + 1; j < FTable.Count(); ++j)
            if (!FTable.At(i).DongleSerial.isEmpty() &&
                FTable.At(i).DongleSerial == FTable.At(j).DongleSerial)
                return tr("Kanal %1 und Kanal %2 haben denselben Adapter (%3).")
                    .arg(i + 1)
                    .arg(j + 1)
                    .arg(FTable.At(i).DongleSerial);
    return QString();
}

// While connected no problem is shown and OK stays enabled, since it merely closes the dialog
// then.
void TKanaeleForm::RefreshProblem() {
    const QString why = FConnected ? QString() : Problem();
    ProblemLabel->setText(why);
    ProblemLabel->setVisible(!why.isEmpty());
    OKBtn->setEnabled(why.isEmpty());
}

// Returns true only if the table was replaced by a different one; in all other cases it is left
// untouched.
bool EditChannels(TUserDialogs& dialogs, const TPictureLists& pictures, QWidget* parent,
                  TAdapterEnumeration& adapters, TChannelTable& table, bool connected) {
    QVector<TAdapterInfo> attached;
    uint32_t count = 0;
    // If the adapters cannot be listed, the dialog opens with an empty list, and a partly filled
    // one is dropped. Channels can still be edited, and stored serial numbers appear as not
    // attached.
    if (adapters.CreateDeviceInfoList(count) && count > 0 && !adapters.GetDeviceInfoList(attached))
        attached.clear();
    TKanaeleForm dialog(pictures, parent);
    dialog.Fill(table, attached, connected);
    if (dialogs.RunDialog(dialog) != QDialog::Accepted || connected || dialog.Result() == table)
        return false;
    table = dialog.Result();
    return true;
}
