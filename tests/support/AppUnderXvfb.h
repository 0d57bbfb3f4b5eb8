#pragma once
// Starts the real application, from a private copy of the bin folder, under
// an X server of its own, for end-to-end tests driven with xdotool.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// Polls until check() holds or the time is up.
template <typename F> bool PollFor(F check, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (check())
            return true;
        QThread::msleep(50);
    }
    return check();
}

class TAppUnderXvfb {
public:
    // Empty when Xvfb, xdotool and ImageMagick's import are all there.
    static QString MissingTool() {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return QString("%1 is not installed").arg(tool);
        return QString();
    }

    ~TAppUnderXvfb() {
        Stop(FApp);
        Stop(FXvfb); // terminated, so that it removes its lock and socket files
    }

    QString FilePath(const QString& name) const { return FDir.filePath(name); }
    QString Display() const { return FDisplay; }
    QProcess& App() { return FApp; }
    QRect Geometry() const { return FGeometry; }
    QString Window() const { return FWindow; }

    // Copies the application with the given settings file, starts the X
    // server on a display the server chooses itself, starts the application
    // and waits for its main window. Returns an error text or "".
    QString Start(const QByteArray& settings) {
        const QDir bin(QStringLiteral(QUARVEL_BIN_DIR));
        for (const QString& name :
             bin.entryList({"can-quarvel", "libbrellapi.so", "readme.txt", "readme_en.txt"}))
            if (!QFile::copy(bin.filePath(name), FDir.filePath(name)))
                return "cannot copy " + name;
        QFile::setPermissions(FDir.filePath("can-quarvel"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(FDir.filePath("can-quarvel.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(settings) != settings.size())
            return "cannot write the settings file";
        ini.close();

        // The server takes the first display that is free when it claims it
        // and writes the number to its standard output once it is ready, so
        // tests running side by side never share or race for one.
        FXvfb.setStandardErrorFile(QProcess::nullDevice());
        FXvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!FXvfb.waitForStarted(5000))
            return "Xvfb did not start";
        QByteArray number;
        if (!PollFor(
                [&] {
                    FXvfb.waitForReadyRead(50);
                    number += FXvfb.readAllStandardOutput();
                    return number.contains('\n');
                },
                15000))
            return "Xvfb reported no display";
        FDisplay = ":" + QString::fromLatin1(number.trimmed());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", FDisplay);
        env.insert("QT_QPA_PLATFORM", "xcb");
        FApp.setProcessEnvironment(env);
        FApp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FApp.start(FDir.filePath("can-quarvel"), {});
        if (!FApp.waitForStarted(5000))
            return "the application did not start";

        if (!PollFor(
                [&] {
                    FWindow = QString::fromLatin1(
                                  Run("xdotool", {"search", "--onlyvisible", "--name", "CAN-Quarvel for"}))
                                  .split('\n', Qt::SkipEmptyParts)
                                  .value(0);
                    return !FWindow.isEmpty();
                },
                15000))
            return "no main window";
        FGeometry = GeometryOf(FWindow);
        if (FGeometry.isNull())
            return "no geometry of the main window";
        return QString();
    }

    // Screen geometry of the first visible window whose title holds name; null if none.
    QRect WindowGeometry(const QString& name) const {
        const QString id = QString::fromLatin1(Run("xdotool", {"search", "--onlyvisible", "--name", name}))
                               .split('\n')
                               .value(0);
        return id.isEmpty() ? QRect() : GeometryOf(id);
    }

    // Runs a tool on this display to its end (bounded); its standard output.
    QByteArray Run(const QString& program, const QStringList& args, int timeoutMs = 5000) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", FDisplay);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(1000);
            return QByteArray();
        }
        return p.readAllStandardOutput();
    }

    // A screenshot of part of the screen (screen coordinates).
    QImage Shot(const QRect& area) const {
        const QString crop =
            QString("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
        return QImage::fromData(Run("import", {"-window", "root", "-crop", crop, "png:-"}), "PNG");
    }

private:
    QRect GeometryOf(const QString& window) const {
        const QString geometry = QString::fromLatin1(Run("xdotool", {"getwindowgeometry", window}));
        const auto pos = QRegularExpression("Position: (\\d+),(\\d+)").match(geometry);
        const auto size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
        if (!pos.hasMatch() || !size.hasMatch())
            return QRect();
        return QRect(pos.captured(1).toInt(), pos.captured(2).toInt(), size.captured(1).toInt(),
                     size.captured(2).toInt());
    }

    static void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    QTemporaryDir FDir;
    QString FDisplay;
    QProcess FXvfb;
    QProcess FApp;
    QString FWindow;
    QRect FGeometry;
};
