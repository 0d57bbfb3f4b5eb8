// The real file dialogs, driven the way a user would: type a name, press OK.
#include "app/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

class TestUserDialogs : public QObject {
    Q_OBJECT

    // Answers the next file dialog with `path`, after choosing the filter at
    // `filterIndex` in its type box as a user would (-1: leave it); any box it
    // raises instead of closing is counted and dismissed, so a question never
    // hangs the test.
    void AnswerNextFileDialog(const QString& path, int filterIndex = -1) {
        auto questions = std::make_shared<int>(0);
        QTimer::singleShot(0, this, [path, filterIndex] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (filterIndex >= 0) {
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                types->setCurrentIndex(filterIndex);
                QMetaObject::invokeMethod(types, "activated", Q_ARG(int, filterIndex));
            }
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept"); // protected: what the OK button does
        });
        auto* watcher = new QTimer(this);
        connect(watcher, &QTimer::timeout, this, [watcher, questions] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++*questions;
                box->reject();
                return;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                if (*questions > 0)
                    dialog->reject();
        });
        watcher->start(50);
        FWatchers.push_back(watcher);
        FQuestions = questions;
    }

    std::vector<QTimer*> FWatchers;
    std::shared_ptr<int> FQuestions;

private slots:
    void cleanup() {
        for (QTimer* t : FWatchers)
            delete t;
        FWatchers.clear();
    }

    void saveWritesOverAnExistingFileWithoutAsking() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tempo.qvm");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TQtUserDialogs dialogs;
        AnswerNextFileDialog(path);
        const QString chosen =
            dialogs.GetSaveFileName(nullptr, {"Speichern", "Instrument (*.qvm)", "qvm", {}});
        QCOMPARE(*FQuestions, 0);
        QCOMPARE(chosen, path);
    }

    void openTakesANameThatDoesNotExist() {
        QTemporaryDir dir;
        const QString path = dir.filePath("neu.qvm");
        TQtUserDialogs dialogs;
        AnswerNextFileDialog(path);
        const QString chosen = dialogs.GetOpenFileName(nullptr, {"Laden", "Instrument (*.qvm)", "qvm", {}});
        QCOMPARE(*FQuestions, 0);
        QCOMPARE(chosen, path);
    }

    void typedNameTakesTheChosenFiltersExtension_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("as opened") << -1 << "mitschnitt.csv";
        QTest::newRow("candump chosen") << 1 << "mitschnitt.log";
        QTest::newRow("all files chosen") << 2 << "mitschnitt.csv";
    }

    void typedNameTakesTheChosenFiltersExtension() {
        QFETCH(int, filterIndex);
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        TQtUserDialogs dialogs;
        AnswerNextFileDialog(dir.filePath("mitschnitt"), filterIndex);
        const QString chosen = dialogs.GetSaveFileName(
            nullptr, {"Speichern", "CAN-Log (*.csv);;candump-Log (*.log);;Alle Dateien (*.*)", "csv", {}});
        QCOMPARE(chosen, dir.filePath(fileName));
    }

    // Work off the GUI thread: the GUI thread goes on (a timer fires), the
    // progress box shows and its "Abbrechen" reaches the work.
    void workRunsWithProgressAndCancels() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TQtUserDialogs dialogs;
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);
        bool boxSeen = false;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, this, [&] {
            // Cancel only once the GUI thread has shown it goes on; a blocked
            // one never gets here and the work runs to its end.
            if (ticks < 10)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) {
                    boxSeen = box->labelText() == QStringLiteral("Protokoll wird gespeichert: x.asc");
                    if (auto* button = box->findChild<QPushButton*>())
                        button->click();
                }
        });
        cancel.start(50);
        bool workCancelled = false;
        const bool done =
            dialogs.RunWithProgress(&window, QStringLiteral("Protokoll wird gespeichert: x.asc"),
                                    [&](const TUserDialogs::TProgress& progress) {
                                        for (int i = 0; i < 1000; ++i) {
                                            if (!progress(i, 1000)) {
                                                workCancelled = true;
                                                return;
                                            }
                                            QThread::msleep(10);
                                        }
                                    });
        QVERIFY(!done);
        QVERIFY(workCancelled);
        QVERIFY(boxSeen);
        QVERIFY(ticks > 5);
    }
};

QTEST_MAIN(TestUserDialogs)
#include "tst_user_dialogs.moc"
