#pragma once
// "Log senden": a log sent onto the bus with its own spacing, on the
// channels the user maps its channels to, at a speed, a number of passes,
// a part of the log and a filter; shows how far it has come, frames sent
// and late. The sending runs on threads of its own (TReplayEngine); the
// window only polls it.

#include "app/ChildForm.h"
#include "replay/core/LogPreview.h"
#include "replay/core/ReplayEngine.h"

#include <QString>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TFilterEdit;

class TLogSendenForm : public TChildForm {
    Q_OBJECT
public:
    explicit TLogSendenForm(TMainServices& services, QWidget* parent = nullptr);
    ~TLogSendenForm() override;

    QString ClassName() const override { return QStringLiteral("TLogSendenForm"); }
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;
    void ConnectionChanged() override;
    void ChannelsChanged() override;
    void DatabasesChanged() override;

    // The file chooser, then the log's channels looked at.
    void OeffnenBtnClick();
    void SetLog(const QString& path);
    void SendenBtnClick();
    void PauseBtnClick();
    void StoppBtnClick();

    // For tests.
    const TReplayEngine& Engine() const { return *FEngine; }
    QLabel* StateLabel() const { return FState; }
    QLabel* CountsLabel() const { return FCounts; }
    QPushButton* SendenBtn() const { return FSendenBtn; }
    QPushButton* PauseBtn() const { return FPauseBtn; }
    QDoubleSpinBox* SpeedBox() const { return FSpeed; }
    QCheckBox* FastestBox() const { return FFastest; }
    QSpinBox* RoundsBox() const { return FRounds; }
    QCheckBox* EndlessBox() const { return FEndless; }
    QDoubleSpinBox* FromBox() const { return FFrom; }
    QDoubleSpinBox* ToBox() const { return FTo; }
    TFilterEdit* FilterField() const { return FFilter; }
    QCheckBox* ShowSentBox() const { return FShowSent; }
    // The target chosen for the log channel at row (index into the table, -1: not sent).
    QComboBox* MapBox(int row) const { return FMapBoxes.at(std::size_t(row)); }
    // Polls the engine now (the timer does it while a log is sent).
    void Poll();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMapRows();
    void UpdateControls();
    void ShowProgress(const TReplayProgress& p);
    double ChosenSpeed() const;

    std::unique_ptr<TReplayEngine> FEngine;
    QString FPath;
    TLogPreview FPreview;
    bool FPausedByConnection = false;
    TReplayState FShownState = TReplayState::Idle;
    std::vector<TCanFrame> FSentFrames;

    QLineEdit* FFile = nullptr;
    QPushButton* FOeffnenBtn = nullptr;
    QGridLayout* FMapGrid = nullptr;
    QLabel* FMapNote = nullptr;
    std::vector<QComboBox*> FMapBoxes;
    std::vector<QLabel*> FMapLabels;
    QDoubleSpinBox* FSpeed = nullptr;
    QCheckBox* FFastest = nullptr;
    QSpinBox* FRounds = nullptr;
    QCheckBox* FEndless = nullptr;
    QDoubleSpinBox* FFrom = nullptr;
    QDoubleSpinBox* FTo = nullptr;
    TFilterEdit* FFilter = nullptr;
    QLabel* FFilterError = nullptr;
    QCheckBox* FShowSent = nullptr;
    QPushButton* FSendenBtn = nullptr;
    QPushButton* FPauseBtn = nullptr;
    QPushButton* FStoppBtn = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FState = nullptr;
    QLabel* FCounts = nullptr;
    QTimer* FPoll = nullptr;
};
