/*
 * Copies frames from a reader to a writer one by one, so memory does not grow with the log here.
 * The output's format, the paths and the input are checked before a writer is created. Damage in
 * the input is no failure: it is passed on in Stopped and DamagedAt.
 */
#include "logfiles/core/ConvertLog.h"

#include <QFileInfo>

TConvertResult ConvertLog(const QString& input, const QString& output) {
    TConvertResult result;
    if (LogFormatOf(output) == TLogFormat::Blf) {
        result.Error = QStringLiteral("BLF-Dateien werden nur gelesen: \"%1\"").arg(output);
        result.Failure = TConvertFailure::BlfOutput;
        return result;
    }
    // Absolute paths are compared, so a relative and a full spelling of one path match.
    if (QFileInfo(input).absoluteFilePath() == QFileInfo(output).absoluteFilePath()) {
        result.Error = QStringLiteral("Eingabe und Ausgabe sind dieselbe Datei: \"%1\"").arg(output);
        result.Failure = TConvertFailure::SameFile;
        return result;
    }
    const auto reader = OpenLogReader(input);
    if (reader->OpenFailed()) {
        result.Error =
            QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden: %2").arg(input, reader->Error());
        result.Failure = TConvertFailure::InputUnreadable;
        result.Reason = reader->Error();
        return result;
    }
    const auto writer = OpenLogWriter(output);
    TLogFrame frame;
    int64_t lastUs = 0;
    bool started = false;
    while (reader->Next(frame)) {
        // A receive-log row without time keeps the one before.
        const int64_t t = frame.Timed || !started ? frame.TimeUs : lastUs;
        // Times of 100, none and 300 are written as 100, 100 and 300. An untimed first frame has
        // no predecessor and keeps its own TimeUs.
        started = true;
        lastUs = t;
        writer->Write(t, frame.Msg);
        ++result.Frames;
    }
    result.Counts = reader->Counts();
    result.Stopped = reader->Error();
    result.DamagedAt = reader->DamagedAt();
    // Has to follow the last Write. Frames keeps its count even if this fails.
    result.Error = writer->Finish();
    if (!result.Error.isEmpty()) {
        result.Failure = TConvertFailure::OutputFailed;
        result.Reason = writer->Reason();
    }
    return result;
}
