#pragma once
// "Aufzeichnung": every frame of the chosen channels, received and sent,
// that the filter passes, written into a file (with rotation) while the
// user lets it run, or while connected. The recording runs on a thread of
// its own (TRecorder), fed by the adapter driver beside the GUI thread;
// the window starts and stops it and shows its figures. Closing the window
// ends the recording.

#include "app/ChildForm.h"
#include "recording/core/RecordSettings.h"
#include "recording/core/Recorder.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TFilterEdit;
class TFrameGridTimer;

class TAufzeichnungForm : public TChildForm {
    Q_OBJECT
public:
    explicit TAufzeichnungForm(TMainServices& services, QWidget* parent = nullptr);
    ~TAufzeichnungForm() override;

    QString ClassName() const override { return QStringLiteral("TAufzeichnungForm"); }
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;
    void ConnectionBeginning() override;
    void ConnectionChanged() override;
    void ChannelsChanged() override;
    void DatabasesChanged() override;

    void WaehlenBtnClick();
    // Starts with what the window shows; false (and says why) when it cannot.
    bool StartRecording();
    void StopRecording();
    bool Recording() const { return FRecorder->Running(); }

    // For tests.
    const TRecorder& Recorder() const { return *FRecorder; }
    TRecordSettings Settings() const;
    QLineEdit* FileField() const { return FFile; }
    TFilterEdit* FilterField() const { return FFilter; }
    QComboBox* RotationBox() const { return FRotation; }
    QDoubleSpinBox* RotationValueBox() const { return FRotationValue; }
    QCheckBox* KeepBox() const { return FKeepOn; }
    QSpinBox* KeepCountBox() const { return FKeep; }
    QCheckBox* WithConnectionBox() const { return FWithConnection; }
    QCheckBox* ChannelBox(int channel) const { return FChannelBoxes.at(std::size_t(channel)); }
    QPushButton* StartBtn() const { return FStartBtn; }
    QPushButton* StoppBtn() const { return FStoppBtn; }
    QLabel* StateLabel() const { return FState; }
    QLabel* NotRecordedLabel() const { return FNotRecorded; }
    // Shows the recording's figures now (the timer does it while it runs).
    void ShowStatus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplySettings(const TRecordSettings& settings);
    void BuildChannelBoxes(const QStringList& chosen);
    void UpdateControls();
    int RecordedChannels() const;
    void NotRecordedBegan(quint64 total);
    void StoppedByError(const QString& message);
    void Stopped(const QString& why);

    std::unique_ptr<TRecorder> FRecorder;
    bool FStartedByConnection = false;
    // The tap is in for a connection that is being made (ConnectionBeginning).
    bool FReadyForConnection = false;

    QLineEdit* FFile = nullptr;
    QPushButton* FWaehlenBtn = nullptr;
    QGridLayout* FChannelGrid = nullptr;
    std::vector<QCheckBox*> FChannelBoxes;
    TFilterEdit* FFilter = nullptr;
    QLabel* FFilterError = nullptr;
    QComboBox* FRotation = nullptr;
    QDoubleSpinBox* FRotationValue = nullptr;
    QCheckBox* FKeepOn = nullptr;
    QSpinBox* FKeep = nullptr;
    QCheckBox* FWithConnection = nullptr;
    QPushButton* FStartBtn = nullptr;
    QPushButton* FStoppBtn = nullptr;
    QLabel* FState = nullptr;
    QLabel* FFileShown = nullptr;
    QLabel* FSize = nullptr;
    QLabel* FWritten = nullptr;
    QLabel* FNotRecorded = nullptr;
    QLabel* FFree = nullptr;
    QLabel* FElapsed = nullptr;
    TFrameGridTimer* FPoll = nullptr;
};
