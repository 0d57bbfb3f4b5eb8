// Every reference frame of the shared databases, classic and CAN FD, decodes
// as two independent decoders did; run once more under a German locale (see
// CMakeLists.txt).

#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"
#include "tests/signals/SignalCorpus.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <charconv>
#include <clocale>
#include <cmath>
#include <map>

namespace {
// "raw" exactly as written: QJsonValue would round it through a double.
bool RawOfReference(const QByteArray& line, const QString& signal, uint64_t& raw) {
    const QByteArray key = "\"" + signal.toUtf8() + "\":{\"raw\":";
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return false;
    const char* b = line.constData() + at + key.size();
    const char* e = line.constData() + line.size();
    if (*b == '-') {
        int64_t v;
        if (std::from_chars(b, e, v).ec != std::errc())
            return false;
        raw = uint64_t(v);
        return true;
    }
    return std::from_chars(b, e, raw).ec == std::errc();
}
} // namespace

class TSignalReferenceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The process takes the environment's locale, as the application does.
        std::setlocale(LC_ALL, "");
        const QByteArray wanted = qgetenv("LC_ALL");
        if (wanted.startsWith("de_DE"))
            QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
        QVERIFY2(!SignalCorpus::Databases().isEmpty(), qPrintable(SignalCorpus::Folder()));
        QVERIFY2(!SignalCorpus::Databases(SignalCorpus::FdFolder()).isEmpty(),
                 qPrintable(SignalCorpus::FdFolder()));
    }

    void decodesReference_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        for (const QString& folder : {SignalCorpus::Folder(), SignalCorpus::FdFolder()})
            for (const QString& name : SignalCorpus::Databases(folder))
                QTest::newRow(qPrintable(QDir(folder).dirName() + QLatin1Char('/') + name)) << folder << name;
    }

    void decodesReference() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const bool fd = folder == SignalCorpus::FdFolder();
        const TDbcReadResult read = ReadDbcFile(SignalCorpus::DatabasePath(name, folder));
        QVERIFY(read.Database);
        for (const TDiagnostic& d : read.Diagnostics)
            QVERIFY2(d.Severity != TDiagnostic::Error, qPrintable(d.ToString()));
        // Messages of up to 64 bytes are read whole: every signal is decoded.
        for (const TMessage& msg : read.Database->Messages)
            for (const TSignal& sig : msg.Signals)
                QVERIFY2(sig.Layout.Valid, qPrintable(msg.Name + QLatin1Char('.') + sig.Name));
        std::map<uint64_t, const TMessage*> byKey;
        for (const TMessage& msg : read.Database->Messages)
            byKey[uint64_t(msg.Id) | (uint64_t(msg.Extended) << 32)] = &msg;

        QFile file(SignalCorpus::ReferencePath(name, folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        int frames = 0, checked = 0, checkedFd = 0, lineNo = 0;
        std::vector<TSignalValue> values;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            ++lineNo;
            if (line.isEmpty())
                continue;
            const QJsonObject ref = QJsonDocument::fromJson(line).object();
            const QString where = QStringLiteral("%1 line %2").arg(name).arg(lineNo);
            const auto id = uint32_t(ref.value(QLatin1String("id")).toDouble());
            const bool extended = ref.value(QLatin1String("extended")).toBool();
            const auto it = byKey.find(uint64_t(id) | (uint64_t(extended) << 32));
            QVERIFY2(it != byKey.end(), qPrintable(where + QStringLiteral(": message not found")));
            const TMessage& msg = *it->second;
            QCOMPARE(msg.Name, ref.value(QLatin1String("message")).toString());
            const QByteArray data =
                QByteArray::fromHex(ref.value(QLatin1String("data")).toString().toLatin1());
            const int dlc = ref.value(QLatin1String("dlc")).toInt();
            QCOMPARE(data.size(), dlc);
            QVERIFY(fd || dlc <= 8);
            // Exactly the frame's bytes, so that a sanitizer sees any read past them.
            const std::vector<uint8_t> bytes(data.begin(), data.end());

            values.resize(msg.Signals.size());
            const int n = DecodeFrame(msg, bytes.data(), dlc, values.data());
            const QJsonObject expected = ref.value(QLatin1String("signals")).toObject();
            const QJsonObject disputed = ref.value(QLatin1String("disputed")).toObject();
            QStringList decodedNames;
            for (int k = 0; k < n; ++k)
                decodedNames << msg.Signals[values[std::size_t(k)].Signal].Name;
            QStringList expectedNames = expected.keys();
            QStringList sortedDecoded = decodedNames;
            sortedDecoded.sort();
            expectedNames.sort();
            QVERIFY2(sortedDecoded == expectedNames,
                     qPrintable(where + QStringLiteral(": active signals %1, expected %2")
                                            .arg(sortedDecoded.join(','), expectedNames.join(','))));

            for (int k = 0; k < n; ++k) {
                const TSignalValue& v = values[std::size_t(k)];
                const TSignal& sig = msg.Signals[v.Signal];
                if (disputed.contains(sig.Name))
                    continue;
                const QJsonObject e = expected.value(sig.Name).toObject();
                const QString at = where + QLatin1Char(' ') + sig.Name;
                uint64_t raw = 0;
                QVERIFY2(RawOfReference(line, sig.Name, raw), qPrintable(at));
                QVERIFY2(v.Raw == raw,
                         qPrintable(at + QStringLiteral(": raw %1, expected %2").arg(v.Raw).arg(raw)));
                const double phys = e.value(QLatin1String("phys")).toDouble();
                QVERIFY2(std::fabs(v.Phys - phys) <= 1e-9 * std::max(1.0, std::fabs(phys)),
                         qPrintable(at + QStringLiteral(": phys %1, expected %2")
                                             .arg(v.Phys, 0, 'g', 17)
                                             .arg(phys, 0, 'g', 17)));
                QCOMPARE(sig.Unit, e.value(QLatin1String("unit")).toString());
                const QString* label = LabelOf(sig, v.Raw);
                const QJsonValue expectedLabel = e.value(QLatin1String("label"));
                if (expectedLabel.isNull())
                    QVERIFY2(!label, qPrintable(at + QStringLiteral(": unexpected label ") +
                                                (label ? *label : QString())));
                else
                    QVERIFY2(label && *label == expectedLabel.toString(),
                             qPrintable(at + QStringLiteral(": label")));

                // The single-signal path agrees with the frame path.
                TSignalValue one;
                QVERIFY(DecodeSignal(msg, v.Signal, bytes.data(), dlc, one));
                QCOMPARE(one.Raw, v.Raw);
                ++checked;
                checkedFd += dlc > 8 ? 1 : 0;
            }
            ++frames;
        }
        QVERIFY(frames > 0);
        QCOMPARE(checkedFd > 0, fd);
        qInfo("%s: %d frames, %d signal values checked (%d of them in frames longer than 8 bytes)",
              qPrintable(name), frames, checked, checkedFd);
    }
};

QTEST_GUILESS_MAIN(TSignalReferenceTest)
#include "tst_signal_reference.moc"
