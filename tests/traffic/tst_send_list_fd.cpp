// The send list with CAN FD rows and several channels, with the fake
// main-window services: the kind of frame and its length chosen in the
// grid, all bytes edited in one cell, sent by click and automatically, each
// row on its own channel.
#include "tests/support/FakeServices.h"
#include "traffic/SendGrid.h"
#include "traffic/Senden.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {
QPoint CellCenter(TSendGrid* grid, int row, int column) {
    return grid->visualRect(grid->model()->index(row, column)).center();
}

void Click(TSendGrid* grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(grid, row, column));
}

// Two channels, the second a CAN FD bus.
void TwoChannels(TFakeMainServices& services) {
    services.ChannelTable.Add();
    services.ChannelTable.At(1).Name = QStringLiteral("Chassis");
    services.ChannelTable.At(1).DataKbits = 2000;
}
} // namespace

class TstSendListFd : public QObject {
    Q_OBJECT
private slots:
    // One classic channel: the fourteen columns of old, nothing more.
    void classicListShowsNoNewColumns() {
        TFakeMainServices services;
        TSendenForm form(services);
        TSendGrid* grid = form.Grid();
        QVERIFY(grid->isColumnHidden(SendColKanal));
        QVERIFY(grid->isColumnHidden(SendColFd));
        for (int c = 0; c < SendColKanal; ++c) {
            QVERIFY(!grid->isColumnHidden(c));
            if (c > 0)
                QVERIFY(grid->horizontalHeader()->visualIndex(c) >
                        grid->horizontalHeader()->visualIndex(c - 1));
        }
        QCOMPARE(grid->rowHeight(0), TSendGrid::DefaultRowHeight);
        QCOMPARE(grid->columnSpan(0, SendColD0), 1);
    }

    // A row made CAN FD in the grid, given 64 bytes in its one data cell and
    // sent by a click, reaches the adapter whole with its flags; the grid
    // shows it on eight lines under the D columns.
    void fdRowEditedAndSent() {
        TFakeMainServices services;
        TwoChannels(services);
        TSendenForm form(services);
        form.resize(800, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSendGrid* grid = form.Grid();
        QVERIFY(!grid->isColumnHidden(SendColKanal));
        QVERIFY(!grid->isColumnHidden(SendColFd));
        QHeaderView* head = grid->horizontalHeader();
        QCOMPARE(head->visualIndex(SendColKanal), 0);
        QCOMPARE(head->visualIndex(SendColFd), head->visualIndex(SendColDlc) + 1);

        QAbstractItemModel* model = grid->model();
        model->setData(model->index(0, SendColKanal), QStringLiteral("chassis"), Qt::EditRole);
        QCOMPARE(int(form.Rows()[0].Channel), 1);
        form.Rows()[0].Flags = 2; // "T": a remote frame, which FD has not
        // FD, then FD with the bit rate switch, by click and by Space.
        Click(grid, 0, SendColFd);
        QVERIFY(form.Rows()[0].Fd());
        QCOMPARE(form.Rows()[0].Flags & SendFlagRemMask, 0);
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, SendColFd));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(int(form.Rows()[0].FrameFlags), int(MsgFlagFd | MsgFlagBrs));
        QCOMPARE(model->data(model->index(0, SendColFd)).toString(), QStringLiteral("FD+BRS"));
        grid->setCurrentIndex(model->index(0, SendColRem));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(form.Rows()[0].Flags & SendFlagRemMask, 0);

        // The length from the choice FD has.
        grid->setCurrentIndex(model->index(0, SendColDlc));
        grid->edit(grid->currentIndex());
        auto* lengths = grid->viewport()->findChild<QComboBox*>();
        QVERIFY(lengths);
        QCOMPARE(lengths->count(), 16);
        QCOMPARE(lengths->itemText(15), QStringLiteral("64"));
        lengths->setFocus();
        QTest::keyClick(lengths, Qt::Key_End);
        QCOMPARE(int(form.Rows()[0].Dlc), 15);
        QCOMPARE(model->data(model->index(0, SendColDlc)).toString(), QStringLiteral("64"));
        QTest::keyClick(lengths, Qt::Key_Return);
        QCOMPARE(grid->columnSpan(0, SendColD0), 8);
        QCOMPARE(grid->rowHeight(0), 8 * TSendGrid::DefaultRowHeight);
        QVERIFY(!(model->flags(model->index(0, SendColD0 + 3)) & Qt::ItemIsEditable));

        // All bytes in one editor, each word the next byte as it is typed.
        grid->setCurrentIndex(model->index(0, SendColD0));
        grid->edit(grid->currentIndex());
        auto* bytes = grid->viewport()->findChild<QPlainTextEdit*>();
        QVERIFY(bytes);
        QCOMPARE(bytes->toPlainText().count(QLatin1Char('\n')), 7);
        QCOMPARE(bytes->geometry().height(), 8 * TSendGrid::DefaultRowHeight - 1); // less the grid line
        bytes->selectAll();
        QString typed;
        for (int k = 0; k < 64; ++k)
            typed += QStringLiteral("$%1 ").arg(k + 0x40, 2, 16, QLatin1Char('0'));
        QTest::keyClicks(bytes, typed.left(12));
        QCOMPARE(form.Rows()[0].Data[2], uint8_t(0x42)); // before the editor closes
        QTest::keyClicks(bytes, typed.mid(12));
        QCOMPARE(form.Rows()[0].Data[63], uint8_t(0x7F));
        QTest::keyClick(bytes, Qt::Key_Escape);

        Click(grid, 0, SendColSenden);
        QCOMPARE(services.Sent.size(), std::size_t(1));
        const TCanFrame& sent = services.Sent[0];
        QCOMPARE(int(sent.Flags), int(MsgFlagFd | MsgFlagBrs));
        QCOMPARE(int(sent.Dlc), 15);
        QCOMPARE(int(sent.Length), 64);
        QCOMPARE(int(sent.Channel), 1);
        for (int k = 0; k < 64; ++k)
            QCOMPARE(int(sent.Data[k]), k + 0x40);

        // Back to classic: eight bytes on one line, nothing hidden beyond.
        grid->setCurrentIndex(model->index(0, SendColFd));
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(!form.Rows()[0].Fd());
        QCOMPARE(int(form.Rows()[0].Dlc), 8);
        QCOMPARE(form.Rows()[0].Data[7], uint8_t(0x47));
        QCOMPARE(form.Rows()[0].Data[8], uint8_t(0));
        QCOMPARE(grid->columnSpan(0, SendColD0), 1);
        QCOMPARE(grid->rowHeight(0), TSendGrid::DefaultRowHeight);
    }

    // Rows due at once go out per channel: a channel whose adapter refuses
    // holds back only its own; a channel that is not connected waits and the
    // list says which; the others send, FD rows whole.
    void automaticSendingPerChannel() {
        TFakeMainServices services;
        TwoChannels(services);
        services.ChannelReadiness[1] = TSendReadiness::NotConnected;
        TSendenForm form(services);
        form.show();
        form.HinzufuegenBtnClick();
        std::vector<TSendeNachricht>& rows = form.Rows();
        rows[0].Id = 0x100;
        rows[0].Dlc = 8;
        rows[1].Id = 0x200;
        rows[1].Channel = 1;
        rows[1].FrameFlags = MsgFlagFd | MsgFlagBrs;
        rows[1].Dlc = 15;
        for (int k = 0; k < 64; ++k)
            rows[1].Data[k] = uint8_t(0xC0 ^ k);
        for (TSendeNachricht& r : rows)
            r.Flags = SendFlagAuto;
        form.ChannelsChanged(); // the rows as they now stand
        form.GeneralChecker()->setChecked(true);
        QTRY_VERIFY(services.Port.Frames().size() >= 5);
        QVERIFY(form.WaitNote()->isVisible());
        QCOMPARE(form.WaitNote()->text(),
                 QStringLiteral("Automatisches Senden wartet auf Chassis: kein Adapter verbunden"));
        for (const TCanFrame& f : services.Port.Frames())
            QCOMPARE(int(f.Channel), 0);

        services.ChannelReadiness[1] = TSendReadiness::Ready;
        form.ConnectionChanged();
        QVERIFY(form.WaitNote()->isHidden());
        const auto countOn = [&](uint8_t channel) {
            const std::vector<TCanFrame> frames = services.Port.Frames(); // a copy
            return std::count_if(frames.begin(), frames.end(),
                                 [channel](const TCanFrame& f) { return f.Channel == channel; });
        };
        QTRY_VERIFY(countOn(1) > 0);
        for (const TCanFrame& f : services.Port.Frames())
            if (f.Channel == 1) {
                QCOMPARE(int(f.Length), 64);
                QCOMPARE(int(f.Flags), int(MsgFlagFd | MsgFlagBrs));
                QCOMPARE(int(f.Data[63]), 0xC0 ^ 63);
            }

        // Channel 1's adapter refuses everything: channel 2 keeps sending.
        services.Port.SetRefusedChannel(0);
        QTest::qWait(20);
        const auto before1 = countOn(0), before2 = countOn(1);
        QTest::qWait(30);
        QCOMPARE(countOn(0), before1);
        QVERIFY(countOn(1) > before2 + 5);
    }

    // Where the adapter repeats frames by itself (the broadcast manager), a
    // row is handed to the adapter of its own channel; moved to another
    // channel, its repetition ends on the old one before it starts on the new.
    void repetitionOnTheRowsChannel() {
        TFakeMainServices services;
        TwoChannels(services);
        services.Port.SetCyclicAccepted(true);
        TSendenForm form(services);
        TSendeNachricht& row = form.Rows()[0];
        row.Id = 0x200;
        row.Channel = 1;
        row.FrameFlags = MsgFlagFd | MsgFlagBrs;
        row.Dlc = 15;
        row.Interval = 10;
        row.Data[63] = 0x3F;
        row.Flags = SendFlagAuto;
        form.GeneralChecker()->setChecked(true);
        QTRY_COMPARE(services.Port.CyclicCalls().size(), std::size_t(1));
        const TFakeTransmitPort::TCyclicCall first = services.Port.CyclicCalls()[0];
        QCOMPARE(int(first.Msg.Channel), 1);
        QCOMPARE(int(first.Msg.Length), 64);
        QCOMPARE(int(first.Msg.Data[63]), 0x3F);
        QCOMPARE(first.IntervalUs, 10000u);

        QAbstractItemModel* model = form.Grid()->model();
        model->setData(model->index(0, SendColKanal), QStringLiteral("CAN1"), Qt::EditRole);
        QTRY_COMPARE(services.Port.CyclicCalls().size(), std::size_t(3));
        const std::vector<TFakeTransmitPort::TCyclicCall> calls = services.Port.CyclicCalls();
        QCOMPARE(calls[1].Slot, first.Slot);
        QCOMPARE(int(calls[1].Msg.Channel), 1); // ended where it ran
        QCOMPARE(calls[1].IntervalUs, 0u);
        QCOMPARE(int(calls[2].Msg.Channel), 0);
        QCOMPARE(calls[2].IntervalUs, 10000u);
        QVERIFY(services.Port.Frames().empty()); // the adapter sends them, not the thread
    }

    // A click on a row whose channel does not send says which channel.
    void clickOnAChannelThatDoesNotSend() {
        TFakeMainServices services;
        TwoChannels(services);
        services.ChannelReadiness[1] = TSendReadiness::ListenOnly;
        services.SendResult = -1;
        TSendenForm form(services);
        form.Rows()[0].Channel = 1;
        form.NachrichtSenden(0);
        QCOMPARE(
            services.ProtocolWarnings,
            QStringList{QStringLiteral("Senden Nr.: 0 nicht gesendet (Chassis): Lauschmodus (listen only)")});
        services.ChannelReadiness[1] = TSendReadiness::Ready;
        services.SendResult = -4;
        form.NachrichtSenden(0);
        QCOMPARE(services.ProtocolWarnings.last(),
                 QStringLiteral(
                     "Senden Nr.: 0 nicht gesendet (Chassis): der Kanal sendet kein CAN FD (Datenrate aus)"));
        QCOMPARE(services.TxCount, 0);
    }
};

int main(int argc, char** argv) {
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    TstSendListFd test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_send_list_fd.moc"
