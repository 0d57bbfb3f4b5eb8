#include "app/core/RxLossWatch.h"

#include <QCoreApplication>

bool TRxLossWatch::Take(const TRxLoss& loss, QStringList& lines) {
    // Episodes that follow each other within one look read as one.
    if (loss.LibraryEpisodes != FLast.LibraryEpisodes)
        lines << QCoreApplication::translate(
            "TRxLossWatch", "Nachrichten verloren: Empfangspuffer des Adapters übergelaufen");
    if (loss.QueueEpisodes != FLast.QueueEpisodes)
        lines << QCoreApplication::translate(
            "TRxLossWatch", "Nachrichten verloren: Empfangspuffer der Anwendung übergelaufen");
    const bool changed = loss.Frames() != FLast.Frames();
    FLast = loss;
    return changed;
}

QString RxLostText(uint64_t count) {
    return QCoreApplication::translate("TRxLossWatch", "Verloren: %1").arg(count);
}
