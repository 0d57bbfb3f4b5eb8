#include "plot/core/PlotCsv.h"

#include "logfiles/core/FileErrors.h"

#include <QIODevice>
#include <limits>

namespace {
QString Field(QString text) {
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + text.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return text;
}
} // namespace

bool WritePlotCsv(QIODevice& device, const std::vector<TCsvCurve>& curves, int64_t fromMs, int64_t toMs) {
    std::vector<std::vector<TPlotPoint>> rows(curves.size());
    for (std::size_t c = 0; c < curves.size(); ++c)
        curves[c].Store->Export(fromMs, toMs, rows[c]);

    QString text = QStringLiteral("Zeit [s]");
    for (const TCsvCurve& c : curves)
        text += QLatin1Char(';') + Field(c.Name);
    text += QLatin1Char('\n');
    // Merged by time; a curve with several values at one time (a thinned
    // slice's minimum and maximum) gives as many rows.
    std::vector<std::size_t> next(curves.size(), 0);
    for (;;) {
        double t = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < rows.size(); ++c)
            if (next[c] < rows[c].size())
                t = std::min(t, rows[c][next[c]].Time);
        if (t == std::numeric_limits<double>::infinity())
            break;
        text += QString::number(t, 'f', 3);
        for (std::size_t c = 0; c < rows.size(); ++c) {
            text += QLatin1Char(';');
            if (next[c] < rows[c].size() && rows[c][next[c]].Time == t)
                text += QString::number(rows[c][next[c]++].Value, 'g', 15);
        }
        text += QLatin1Char('\n');
        if (text.size() > 1 << 20) {
            if (!WriteWhole(device, text.toUtf8()))
                return false;
            text.clear();
        }
    }
    return WriteWhole(device, text.toUtf8());
}
