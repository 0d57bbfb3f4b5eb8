// The real file dialogs, driven the way a user would: type a name, press OK.
#include "app/UserDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

class TestUserDialogs : public QObject {
    Q_OBJECT

    // Answers the next file dialog with `path`; any box it raises instead of
    // closing is counted and dismissed, so a question never hangs the test.
    void AnswerNextFileDialog(const QString& path) {
        auto questions = std::make_shared<int>(0);
        QTimer::singleShot(0, this, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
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
};

QTEST_MAIN(TestUserDialogs)
#include "tst_user_dialogs.moc"
