// The signal layer: signals decoded per second on one core (the frames of
// a corpus database with random payloads of the messages' own lengths, with
// and without the identifier lookup; classic databases of ../shared/dbc/ and
// CAN FD ones of ../shared/dbc-fd/ with frames of up to 64 bytes), and the
// time to read each database, a generated one of a few MB and files made to
// be costly (at two sizes, to show the cost grows with the size alone).
// Medians of several rounds.

#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {
const QString DbcDir = QStringLiteral(QUARVEL_DBC_DIR "/dbc");
const QString FdDbcDir = QStringLiteral(QUARVEL_DBC_DIR "-fd/dbc");

// Takes a copy, so the caller's order survives the sort. The vector must not be empty. An even
// count yields the upper of the two middle values, but the callers pass odd counts of 5 or 21.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Frames keep their own length: the payloads lie one after the other.
struct TFrame {
    uint32_t Id;
    bool Extended;
    uint8_t Length;
    uint32_t Offset; // into the payload bytes
};

// length: only the messages of that many bytes; 0: all.
void BenchDecode(const QString& dir, const QString& name, int length = 0) {
    const TDbcReadResult read = ReadDbcFile(dir + QLatin1Char('/') + name);
    if (!read.Database) {
        std::printf("decode %-24s not found in %s\n", qPrintable(name), qPrintable(dir));
        return;
    }
    TDatabaseSet set;
    std::vector<TDiagnostic> ignored;
    set.Add(read.Database, ignored);
    std::mt19937_64 random(7);
    std::vector<TFrame> frames;
    std::vector<uint8_t> bytes;
    std::size_t maxSignals = 0;
    for (const TMessage& msg : read.Database->Messages) {
        if (msg.Signals.empty() || (length > 0 && msg.Dlc != length))
            continue;
        maxSignals = std::max(maxSignals, msg.Signals.size());
        for (int k = 0; k < 8; ++k)
            frames.push_back({msg.Id, msg.Extended, uint8_t(std::min<int>(msg.Dlc, MaxPayloadBytes)), 0});
    }
    std::shuffle(frames.begin(), frames.end(), random);
    uint64_t totalBytes = 0;
    for (TFrame& f : frames) {
        f.Offset = uint32_t(bytes.size());
        for (int b = 0; b < f.Length; ++b)
            bytes.push_back(uint8_t(random()));
        totalBytes += f.Length;
    }
    std::vector<TSignalValue> out(maxSignals);

    for (const bool lookup : {false, true}) {
        // Without the lookup the messages are found beforehand.
        std::vector<const TMessage*> found;
        for (const TFrame& f : frames)
            found.push_back(set.Find(0, f.Id, f.Extended));
        std::vector<double> rates;
        uint64_t sink = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            uint64_t decoded = 0;
            do {
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    const TFrame& f = frames[i];
                    const TMessage* msg = lookup ? set.Find(0, f.Id, f.Extended) : found[i];
                    const int n = DecodeFrame(*msg, bytes.data() + f.Offset, f.Length, out.data());
                    decoded += uint64_t(n);
                    if (n > 0)
                        sink += out[0].Raw;
                }
            } while (t.nsecsElapsed() < 300'000'000);
            rates.push_back(double(decoded) / (double(t.nsecsElapsed()) / 1e9));
        }
        uint64_t perPass = 0;
        for (std::size_t i = 0; i < frames.size(); ++i)
            perPass += uint64_t(
                DecodeFrame(*found[i], bytes.data() + frames[i].Offset, frames[i].Length, out.data()));
        const double rate = Median(rates);
        const double perFrame = double(perPass) / double(frames.size());
        const QString label =
            length > 0 ? QStringLiteral("%1 (%2 B)").arg(name.chopped(4)).arg(length) : name;
        std::printf("decode %-24s %-14s %7.1f M signals/s %6.2f M frames/s (%zu frames of %.1f bytes, %.1f "
                    "signals/frame)%s\n",
                    qPrintable(label), lookup ? "lookup+decode" : "decode only", rate / 1e6,
                    rate / perFrame / 1e6, frames.size(), double(totalBytes) / double(frames.size()),
                    perFrame, sink == 42 ? " " : "");
    }
}

double LoadMs(const QByteArray& bytes, const QString& name, int rounds, std::size_t& messages) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // Parsing starts from bytes in memory, so disk access is not timed. The result is freed at
        // the end of each round, after its time was taken.
        const TDbcReadResult read = ReadDbc(bytes, name);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        messages = read.Database ? read.Database->Messages.size() : 0;
    }
    return Median(times);
}

// A database of a few MB: many messages of eight signals each, comments and
// value tables, as large vehicle files have them.
QByteArray Generated(int messageCount) {
    QByteArray text = "VERSION \"\"\n\nNS_ :\n\tCM_\n\tVAL_\n\nBS_:\n\nBU_: A B\n\n";
    for (int m = 0; m < messageCount; ++m) {
        text += "BO_ " + QByteArray::number(0x80000000u + uint32_t(m)) + " Message_" + QByteArray::number(m) +
                ": 8 A\n";
        for (int s = 0; s < 8; ++s)
            text += " SG_ Signal_" + QByteArray::number(m) + "_" + QByteArray::number(s) + " : " +
                    QByteArray::number(s * 8 + (m % 2 ? 7 : 0)) + "|8@" + (m % 2 ? "0" : "1") +
                    "- (0.125,-40) [-56|-24.125] \"km/h\" B\n";
        text += "\n";
    }
    for (int m = 0; m < messageCount; ++m) {
        text += "CM_ BO_ " + QByteArray::number(0x80000000u + uint32_t(m)) + " \"Message number " +
                QByteArray::number(m) + ", with a comment of some length as real files have\";\n";
        text += "VAL_ " + QByteArray::number(0x80000000u + uint32_t(m)) + " Signal_" + QByteArray::number(m) +
                "_0 0 \"Zero\" 1 \"One\" 2 \"Two\" -1 \"Invalid\" ;\n";
    }
    return text;
}
// Files made to be costly, each of n lines: a reader linear in its input
// takes about the same time per MB at every n.
QByteArray Costly(const char* kind, int n) {
    QByteArray text = "VERSION \"\"\n\nBU_: A B\n\n";
    const QByteArray k(kind);
    if (k == "overlapping") { // n signals on the same bits
        text += "BO_ 1 M: 8 A\n";
        for (int i = 0; i < n; ++i)
            text += " SG_ S" + QByteArray::number(i) + " : 0|8@1+ (1,0) [0|0] \"\" B\n";
    } else if (k == "unclosed") { // n lines that open a string no quote closes
        text += "BO_ 1 M: 8 A\n";
        for (int i = 0; i < n; ++i)
            text += "\\\"\n";
    } else if (k == "named") { // n signals of one message, each named by a comment and a value table
        text += "BO_ 1 M: 8 A\n";
        for (int i = 0; i < n; ++i)
            text += " SG_ S" + QByteArray::number(i) + " m" + QByteArray::number(i) +
                    " : 8|8@1+ (1,0) [0|0] \"\" B\n";
        text += " SG_ X M : 0|8@1+ (1,0) [0|0] \"\" B\n";
        for (int i = 0; i < n; ++i)
            text += "CM_ SG_ 1 S" + QByteArray::number(i) + " \"c\";\nVAL_ 1 S" + QByteArray::number(i) +
                    " 0 \"z\" ;\n";
    } else if (k == "nested") { // n multiplexors, each selecting the next
        text += "BO_ 1 M: 8 A\n";
        for (int i = 0; i < n; ++i)
            text += " SG_ X" + QByteArray::number(i) + (i ? " m1M" : " M") + " : " +
                    QByteArray::number(i % 64) + "|1@1+ (1,0) [0|0] \"\" B\n";
        for (int i = 1; i < n; ++i)
            text += "SG_MUL_VAL_ 1 X" + QByteArray::number(i) + " X" + QByteArray::number(i - 1) + " 1-1;\n";
    } else if (k == "ranges") { // n multiplexed signals on overlapping ranges of one multiplexor
        text += "BO_ 1 M: 8 A\n SG_ X M : 56|8@1+ (1,0) [0|0] \"\" B\n";
        for (int i = 0; i < n; ++i)
            text += " SG_ S" + QByteArray::number(i) + " m1 : 0|8@1+ (1,0) [0|0] \"\" B\n";
        for (int i = 0; i < n; ++i)
            text += "SG_MUL_VAL_ 1 S" + QByteArray::number(i) + " X 0-" + QByteArray::number(i) + ";\n";
    }
    return text;
}

} // namespace

int main() {
    std::printf("Signal layer benchmark (one core; medians)\n");
    for (const QString& name : {QStringLiteral("vw_mqb.dbc"), QStringLiteral("tesla_can.dbc"),
                                QStringLiteral("edge_bits_scaling.dbc")})
        BenchDecode(DbcDir, name);
    for (const QString& name :
         {QStringLiteral("FORD_CADS_64.dbc"), QStringLiteral("hyundai_canfd_common.dbc")})
        BenchDecode(FdDbcDir, name);
    BenchDecode(FdDbcDir, QStringLiteral("FORD_CADS_64.dbc"), 64);

    QStringList files;
    for (const QString& dir : {DbcDir, FdDbcDir})
        for (const QString& name : QDir(dir).entryList({QStringLiteral("*.dbc")}, QDir::Files, QDir::Name))
            files << dir + QLatin1Char('/') + name;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        std::size_t messages = 0;
        const double ms = LoadMs(bytes, name, 21, messages);
        std::printf("load   %-24s %8.2f ms (%lld bytes, %zu messages)\n", qPrintable(name), ms,
                    static_cast<long long>(bytes.size()), messages);
    }
    const QByteArray big = Generated(4000);
    std::size_t messages = 0;
    const double ms = LoadMs(big, QStringLiteral("generated.dbc"), 5, messages);
    std::printf("load   %-24s %8.2f ms (%lld bytes, %zu messages)\n", "generated.dbc", ms,
                static_cast<long long>(big.size()), messages);
    for (const char* kind : {"overlapping", "unclosed", "named", "nested", "ranges"})
        for (const int n : {8000, 32000}) {
            const QByteArray costly = Costly(kind, n);
            std::size_t ignored = 0;
            const double t = LoadMs(costly, QStringLiteral("costly.dbc"), 3, ignored);
            std::printf("load   costly: %-11s %6d lines %9.2f ms (%lld bytes, %.1f ms/MB)\n", kind, n, t,
                        static_cast<long long>(costly.size()), t / (double(costly.size()) / 1e6));
        }
    return 0;
}
