// The "Gateway" window with the fake main-window services: its rules from
// and into the settings section, the driver's tap set while it is open, a
// forwarded frame shown as sent and counted, a rule that cannot forward
// saying why.
#include "gateway/Gateway.h"
#include "tests/support/FakeServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {
// Keeps whatever the form hands over, so the test can compare it afterwards. It must outlive the
// form, which works on it by reference.
class TGatewayServices : public TFakeMainServices {
public:
    std::map<QString, QStringList> Sections;
    std::shared_ptr<TFrameTap> Tap;
    std::vector<TCanFrame> Shown;

    // An unknown section reads as an empty list, and asking for it adds no entry to the map.
    QStringList SettingsSection(const QString& section) const override {
        const auto it = Sections.find(section);
        return it == Sections.end() ? QStringList() : it->second;
    }
    // The whole section is replaced, not merged, so lines of a removed rule vanish with the next
    // write. It reports success each time and leaves the error text untouched.
    bool WriteSettingsSection(const QString& section, const QStringList& lines, QString&) override {
        Sections[section] = lines;
        return true;
    }
    void SetForwardTap(std::shared_ptr<TFrameTap> tap) override { Tap = std::move(tap); }
    // Copies are appended, so the frames of several calls add up and outlive the caller's array.
    void ShowSentFrames(const TCanFrame* frames, int32_t count) override {
        Shown.insert(Shown.end(), frames, frames + count);
    }
};

// A cell without an item gives an empty text, so a comparison fails instead of dereferencing null.
// Cells that hold a widget are read through cellWidget() instead.
QString Cell(TGatewayForm& form, int row, int column) {
    const QTableWidgetItem* item = form.Table()->item(row, column);
    return item ? item->text() : QString();
}
} // namespace

class TstGatewayWindow : public QObject {
    Q_OBJECT
private slots:
    void rulesForwardAndAreKept() {
        TGatewayServices services;
        services.ChannelTable.Add();
        // Has to be filled before the form is built, since the rules are expected right after
        // construction.
        services.Sections[QStringLiteral("Gateway")] = {
            QStringLiteral("Regeln=1"), QStringLiteral("Regel0Von=CAN1"), QStringLiteral("Regel0Nach=CAN2"),
            QStringLiteral("Regel0Filter=100")};
        // On the heap, so that the form can be deleted while the services still exist and the tap
        // be checked after it.
        auto* form = new TGatewayForm(services);
        QCOMPARE(form->Rules().size(), std::size_t(1));
        QVERIFY(services.Tap);
        QCOMPARE(Cell(*form, 0, TGatewayForm::ColZustand), QStringLiteral("leitet weiter"));

        uint8_t data[2] = {1, 2};
        TCanFrame in[2] = {frames::ClassicFrame(0x100, false, false, 2, data),
                           frames::ClassicFrame(0x101, false, false, 2, data)};
        // Of the two frames only 0x100 matches the filter "100"; 0x101 must stay behind, hence one
        // frame at the port.
        services.Tap->Take(in, 2, 0);
        // Retries until the frame arrives or the time runs out, so the sending need not be
        // finished when Take() returns.
        QTRY_COMPARE(services.Port.Frames().size(), std::size_t(1));
        form->Poll();
        QCOMPARE(services.Shown.size(), std::size_t(1));
        // Channels count from zero here: CAN2 is 1.
        QCOMPARE(int(services.Shown[0].Channel), 1);
        QVERIFY(services.Shown[0].Flags & MsgFlagTx);
        QCOMPARE(services.TxCount, 1);
        QCOMPARE(Cell(*form, 0, TGatewayForm::ColWeitergeleitet), QStringLiteral("1"));

        // A second rule, then sent back to its own channel: it says why it does not forward.
        form->HinzufuegenBtnClick();
        QCOMPARE(services.Sections[QStringLiteral("Gateway")].first(), QStringLiteral("Regeln=2"));
        auto* to = static_cast<QComboBox*>(form->Table()->cellWidget(1, TGatewayForm::ColNach));
        // If CAN1 were not offered, findText() would give -1, the selection would be cleared and
        // the next comparison would fail.
        to->setCurrentIndex(to->findText(QStringLiteral("CAN1")));
        QCOMPARE(form->Rules()[1].To, QStringLiteral("CAN1"));
        QCOMPARE(Cell(*form, 1, TGatewayForm::ColZustand),
                 QStringLiteral("Von und Nach sind derselbe Kanal"));
        auto* id = static_cast<QLineEdit*>(form->Table()->cellWidget(1, TGatewayForm::ColNeueId));
        id->setText(QStringLiteral("18ff0000"));
        // setText() does not raise editingFinished, which normally comes with Enter or loss of
        // focus, so it is sent by hand. The form then stores 18ff0000 in upper case.
        emit id->editingFinished();
        QVERIFY(
            services.Sections[QStringLiteral("Gateway")].contains(QStringLiteral("Regel1NeueId=18FF0000")));

        // The first goes; the second keeps its own counts.
        form->Table()->setCurrentCell(0, TGatewayForm::ColZustand);
        // Removes the current row, which is why row 0 is selected first. The old row 1 moves up to
        // row 0 with its state and its count of 0, not the 1 of the removed rule.
        form->EntfernenBtnClick();
        QCOMPARE(form->Rules().size(), std::size_t(1));
        QCOMPARE(services.Sections[QStringLiteral("Gateway")].first(), QStringLiteral("Regeln=1"));
        QCOMPARE(Cell(*form, 0, TGatewayForm::ColZustand),
                 QStringLiteral("Von und Nach sind derselbe Kanal"));
        form->Poll();
        QCOMPARE(Cell(*form, 0, TGatewayForm::ColWeitergeleitet), QStringLiteral("0"));

        delete form;
        QVERIFY(!services.Tap);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstGatewayWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gateway_window.moc"
