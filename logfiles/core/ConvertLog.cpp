#include "logfiles/core/ConvertLog.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The file a path names, through symbolic links; a file still to be
// written is named by its folder's real path.
QString RealPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

} // namespace

TConvertResult ConvertLog(const QString& input, const QString& output) {
    TConvertResult result;
    if (RealPath(input) == RealPath(output)) {
        result.Error =
            QCoreApplication::translate("ConvertLog", "Eingabe und Ausgabe sind dieselbe Datei: \"%1\"")
                .arg(output);
        result.Failure = TConvertFailure::SameFile;
        return result;
    }
    const auto reader = OpenLogReader(input);
    if (reader->OpenFailed()) {
        result.Error =
            QCoreApplication::translate("ConvertLog", "Die Datei \"%1\" konnte nicht gelesen werden: %2")
                .arg(input, reader->Error());
        result.Failure = TConvertFailure::InputUnreadable;
        result.Reason = reader->Error();
        return result;
    }
    // A receive log written here is read by other programs: its own header's
    // columns, and times that fit it whatever the input counts from.
    const auto writer = OpenLogWriter(output, TRxLogStyle::Exchange);
    TLogFrame frame;
    int64_t lastUs = 0;
    bool started = false, written = true;
    std::size_t named = 0;
    while (written && reader->Next(frame)) {
        // Interface names go on as they were; numbered channels get the
        // writer's names for their numbers.
        for (const auto& channels = reader->Channels(); named < channels.size(); ++named)
            if (!channels[named].Name.isEmpty())
                writer->SetChannelName(channels[named].Index, channels[named].Name);
        // A receive-log row without time keeps the one before.
        if (!frame.Timed && started)
            frame.Frame.TimeUs = lastUs;
        started = true;
        lastUs = frame.Frame.TimeUs;
        written = writer->Write(frame);
        ++result.Frames;
    }
    result.Counts = reader->Counts();
    result.Stopped = reader->Error();
    result.DamagedAt = reader->DamagedAt();
    if (result.Frames == 0) {
        // Nothing worth a file: an old output stays as it was.
        result.Error =
            QCoreApplication::translate("ConvertLog", "Die Datei \"%1\" enthält keinen Frame").arg(input);
        result.Failure = TConvertFailure::NoFrames;
        return result;
    }
    result.Error = writer->Finish();
    if (!result.Error.isEmpty()) {
        result.Failure = TConvertFailure::OutputFailed;
        result.Reason = writer->Reason();
        result.Frames = 0;
    }
    return result;
}
