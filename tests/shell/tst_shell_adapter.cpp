// The main window with the real stand-in adapter library: connect with the
// connect action, watch messages arrive, disconnect.

#include "ShellFixture.h"

#include "app/Einstellungen.h"
#include "app/StatusPanels.h"
#include "tests/support/FakeServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

class TestShellAdapter : public QObject {
    Q_OBJECT
private slots:
    void connectReceiveDisconnect();
};

void TestShellAdapter::connectReceiveDisconnect() {
    TFakeDialogs dialogs;
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=5\r\n");
    auto form = fx.Create({}, QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so"));
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));

    form->actVerbinden->trigger();
    QVERIFY2(form->Connected(), qPrintable(form->BrellCAN().LoadErrorText()));
    QVERIFY(!form->GeneralSettings().DongleSerial.isEmpty());
    QCOMPARE(form->BrellCAN().CanSpeed(), CAN_250K_BIT);
    QCOMPARE(form->actVerbinden->text(), QString("&Trennen"));
    QVERIFY(!form->actStandardID->isEnabled());
    QVERIFY(form->ConnectionImage() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(form->RxCount() > 10, 10000);
    QTRY_COMPARE(form->StatusPanels()->PanelText(4), QString("System Online"));
    QVERIFY(form->StatusPanels()->PanelText(1).startsWith("RxMsg: "));
    QVERIFY(!list->Kept.empty());

    // While connected the bit rate and listen-only mode cannot change.
    bool baudEnabled = true;
    fx.DialogAnswer = [&](QDialog& d) {
        auto& s = dynamic_cast<TEinstellungenForm&>(d);
        baudEnabled = s.CANBaudCombo->isEnabled() || s.ListenOnlyCheck->isEnabled();
        s.CANBaudCombo->setCurrentIndex(0);
        s.ListenOnlyCheck->setChecked(false);
        return int(QDialog::Accepted);
    };
    form->actEinstellungen->trigger();
    QVERIFY(!baudEnabled);
    QCOMPARE(form->GeneralSettings().BaudIndex, 5);
    QVERIFY(form->GeneralSettings().ListenOnly);

    // Entries of the adapter list are disabled while connected.
    form->DongleListPopupPopup();
    QVERIFY(!form->DongleListPopup()->actions().isEmpty());
    for (QAction* a : form->DongleListPopup()->actions())
        QVERIFY(!a->isEnabled());

    form->actVerbinden->trigger();
    QVERIFY(!form->Connected());
    QCOMPARE(form->ConnectionImage(), 0);
    QVERIFY(form->actStandardID->isEnabled());
    const int32_t count = form->RxCount();
    QTest::qWait(200);
    QCOMPARE(form->RxCount(), count); // nothing more arrives
    QVERIFY(dialogs.Errors.isEmpty());
}

QTEST_MAIN(TestShellAdapter)
#include "tst_shell_adapter.moc"
