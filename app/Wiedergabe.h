#pragma once
// The log playback window: reads a recorded log off the GUI thread and
// plays it through the application as if it came from the adapter.

#include "app/core/LogPlayback.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <atomic>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class TMainServices;

class TWiedergabeForm : public QWidget {
    Q_OBJECT
public:
    // Takes the frames of one batch, as the driver's receive event would.
    using TSink = std::function<void(const TCanFrame* frames, int32_t count)>;

    TWiedergabeForm(TMainServices& services, TSink sink, QWidget* parent = nullptr);
    ~TWiedergabeForm() override;

    // Asks for a log file and loads it.
    void OeffnenBtnClick();
    // Reads the log in the background; playback starts when it is read.
    void LoadLog(const QString& path);
    bool Loading() const { return FLoader != nullptr; }
    void CancelLoading() { FCancel = true; }

    void Play();
    void Pause();
    // Ends the playback: back to the log's start, the windows told as at its end.
    void Stop();
    void SetSpeed(TLogPlayback::TSpeed speed);
    // While an adapter is connected the log does not play: its frames would
    // mix with the bus's.
    void SetAdapterConnected(bool connected);
    // Adds a line to what the window says about the log (until the next log).
    void AddNote(const QString& note);

    const TLogPlayback& Playback() const { return FPlayback; }
    QProgressBar* ProgressBar() const { return FProgress; }
    QPushButton* PlayButton() const { return FPlayBtn; }
    QPushButton* StopButton() const { return FStopBtn; }
    QComboBox* SpeedBox() const { return FSpeedBox; }
    QLabel* InfoLabel() const { return FInfo; }
    QProgressDialog* LoadingDialog() const { return FLoadingDialog; }

signals:
    // A read ended: loaded, cancelled or failed.
    void LoadFinished();
    // The log played to its end.
    void PlaybackEnded();

private:
    void Tick();
    void FinishLoading();
    void UpdateControls();
    void UpdateProgress();
    // The log's channels onto the configured ones; the info says how.
    void MapChannels();
    int64_t NowUs() const { return FClock.nsecsElapsed() / 1000; }

    TMainServices& FServices;
    TSink FSink;
    TLogPlayback FPlayback;
    QString FFileName;
    QString FLogSummary;  // what the info line says about the loaded log
    QString FBaseSummary; // the same without the channels
    QString FChannelText; // how the log's channels play, said last
    std::vector<TLogChannel> FLogChannels;
    bool FAdapterConnected = false;
    bool FInTick = false;

    QLabel* FFile = nullptr;
    QLabel* FInfo = nullptr;
    QPushButton* FOeffnenBtn = nullptr;
    QPushButton* FPlayBtn = nullptr;
    QPushButton* FStopBtn = nullptr;
    QComboBox* FSpeedBox = nullptr;
    QProgressBar* FProgress = nullptr;
    QTimer* FTick = nullptr;
    QElapsedTimer FClock;

    // Background reading.
    QThread* FLoader = nullptr;
    QString FLoadingPath;
    TTrafficLog FLoaded;
    std::atomic<int64_t> FDone{0}, FTotal{0};
    std::atomic<bool> FCancel{false};
    QPointer<QProgressDialog> FLoadingDialog;
    QTimer* FLoadingPoll = nullptr;
};
