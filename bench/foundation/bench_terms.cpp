// Prints how many term evaluations, identifier formats and number parses run
// per second. Results are summed and printed so no work is optimised away.

#include "app/core/DisplaySettings.h"
#include "instruments/core/IntegerTerm.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace {

constexpr qint64 RunMs = 1000;

template <typename Step> void Measure(const char* what, Step step) {
    uint64_t sink = 0;
    uint64_t calls = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < RunMs) {
        for (int i = 0; i < 1000; ++i)
            sink += step(calls++);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%-60s %12.0f /s   (checksum %llu)\n", what, double(calls) / seconds,
                static_cast<unsigned long long>(sink));
}

void MeasureTerm(const QString& term) {
    TIntTerm interpreter;
    TDataVariables vars;
    uint8_t data[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const QByteArray label =
        "TIntTerm \"" + term.toUtf8() + "\" (" + QByteArray::number(term.size()) + " chars)";
    Measure(label.constData(), [&](uint64_t n) -> uint64_t {
        // New data bytes each time, as for received frames.
        data[0] = static_cast<uint8_t>(n);
        vars.Set(data, sizeof data);
        int32_t value = 0;
        if (!interpreter.Evaluate(term, vars.Vars(), value))
            return 0;
        return static_cast<uint32_t>(value);
    });
}

} // namespace

int main() {
    MeasureTerm(QStringLiteral("(d0 << 8) + d1"));
    MeasureTerm(QStringLiteral("((d0 << 24) | (d1 << 16) | (d2 << 8) | d3) * 10 / 256 - 0x10"));

    TDisplaySettings settings;
    settings.SetIdFormat(TIdFormat::Extended);
    Measure("FormatCanId (hexadecimal, extended)", [&](uint64_t n) -> uint64_t {
        return settings.FormatCanId(static_cast<uint32_t>(n)).back().unicode();
    });
    settings.IdDisplayMode = TIdDisplayMode::Decimal;
    Measure("FormatCanId (decimal)", [&](uint64_t n) -> uint64_t {
        return settings.FormatCanId(static_cast<uint32_t>(n)).back().unicode();
    });

    const QStringList texts = {QStringLiteral(" $7ff "), QStringLiteral("1234"), QStringLiteral("b1011"),
                               QStringLiteral("$1FFFFFFF")};
    Measure("ParseNumber (mixed $, decimal, binary)", [&](uint64_t n) -> uint64_t {
        uint32_t value = 0;
        ParseNumber(texts[static_cast<qsizetype>(n & 3)], value, 0x1FFFFFFF);
        return value;
    });
    return 0;
}
