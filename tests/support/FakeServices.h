#pragma once
// Test doubles for what the main window offers child windows, and for the
// message box / file dialog seam.

#include "app/ChildForm.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "tests/support/FakeTransmitPort.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Answers dialogs from queues and records every message shown; modal
// dialogs run no loop but go to Answer.
class TFakeDialogs : public TUserDialogs {
public:
    QStringList Errors, Infos;
    std::deque<QString> OpenAnswers, SaveAnswers; // empty string = cancel
    std::deque<QStringList> OpenManyAnswers;      // empty list = cancel
    std::vector<TFileDialogRequest> OpenRequests, SaveRequests;

    // Answers RunDialog with the dialog at hand; unset: cancelled.
    std::function<int(QDialog&)> Answer;
    int DialogsRun = 0;

    // Run while a message box is shown, as its own loop would (unset: none).
    std::function<void()> WhileShown;
    // Work run with progress: labels, and after how many reports to cancel (-1: never).
    QStringList ProgressLabels;
    int CancelProgressAfter = -1;

    void ShowError(QWidget*, const QString& text) override {
        Errors << text;
        if (WhileShown)
            WhileShown();
    }
    void ShowInfo(QWidget*, const QString& text) override {
        Infos << text;
        if (WhileShown)
            WhileShown();
    }
    bool RunWithProgress(QWidget*, const QString& label,
                         const std::function<void(const TProgress& progress)>& work) override {
        ProgressLabels << label;
        int reports = 0;
        bool cancelled = false;
        work([&](int64_t, int64_t) {
            cancelled = cancelled || (CancelProgressAfter >= 0 && reports++ >= CancelProgressAfter);
            return !cancelled;
        });
        return !cancelled;
    }
    QString GetOpenFileName(QWidget*, const TFileDialogRequest& r) override {
        OpenRequests.push_back(r);
        return Pop(OpenAnswers);
    }
    // Answered from OpenManyAnswers, or else one file from OpenAnswers.
    QStringList GetOpenFileNames(QWidget* parent, const TFileDialogRequest& r) override {
        if (OpenManyAnswers.empty())
            return TUserDialogs::GetOpenFileNames(parent, r);
        OpenRequests.push_back(r);
        QStringList s = OpenManyAnswers.front();
        OpenManyAnswers.pop_front();
        return s;
    }
    QString GetSaveFileName(QWidget*, const TFileDialogRequest& r) override {
        SaveRequests.push_back(r);
        return Pop(SaveAnswers);
    }
    int RunDialog(QDialog& dialog) override {
        ++DialogsRun;
        return Answer ? Answer(dialog) : int(QDialog::Rejected);
    }

private:
    static QString Pop(std::deque<QString>& q) {
        if (q.empty())
            return QString();
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

class TFakeMainServices : public TMainServices {
public:
    TDisplaySettings Settings;
    QStringList ProtocolLines;
    int TxCount = 0;
    int RefreshMs = 0;
    bool ShowAscii = false;
    QString RxLogFile, SendListFile, OpenDialogName;
    std::vector<TCanFrame> Sent;
    TFakeTransmitPort Port; // automatic sending's frames
    int32_t SendResult = 0;
    TSendReadiness Readiness = TSendReadiness::Ready;
    std::map<int, TSendReadiness> ChannelReadiness; // a channel not named: Readiness
    QStringList ProtocolWarnings;
    std::vector<std::unique_ptr<QAction>> Entries;
    TFakeDialogs FakeDialogs;
    std::map<uint32_t, TNachricht> LastFrames;
    TDatabaseSet DatabaseSet;
    TChannelTable ChannelTable;

    TFakeMainServices() {
        for (int i = 0; i < 5; ++i) {
            QPixmap p(12, 12);
            p.fill(Qt::white);
            FCheckers.push_back(p);
        }
    }

    const TDisplaySettings& DisplaySettings() const override { return Settings; }
    TUserDialogs& Dialogs() override { return FakeDialogs; }
    // The dialogs double, emptied for a test of its own.
    TFakeDialogs& FreshDialogs() {
        FakeDialogs = TFakeDialogs();
        return FakeDialogs;
    }
    void ProtokollAddLine(const QString& line) override { ProtocolLines << line; }
    void ProtokollAddWarning(const QString& line) override { ProtocolWarnings << line; }
    void IncrementTxCount() override { ++TxCount; }
    QAction* AddWindowMenuEntry(TChildForm* window) override {
        Entries.push_back(std::make_unique<QAction>(window->windowTitle()));
        return Entries.back().get();
    }
    void RemoveWindowMenuEntry(QAction* entry) override {
        for (auto it = Entries.begin(); it != Entries.end(); ++it)
            if (it->get() == entry) {
                Entries.erase(it);
                return;
            }
    }
    int32_t SendMessages(const TCanFrame* msgs, int32_t count) override {
        for (int32_t i = 0; i < count; ++i)
            Sent.push_back(msgs[i]);
        return SendResult;
    }
    TTransmitPort& TransmitPort() override { return Port; }
    TSendReadiness SendReadiness() const override { return Readiness; }
    TSendReadiness ChannelSendReadiness(int channel) const override {
        const auto found = ChannelReadiness.find(channel);
        return found == ChannelReadiness.end() ? Readiness : found->second;
    }
    int RxRefreshMs() const override { return RefreshMs; }
    bool RxShowAscii() const override { return ShowAscii; }
    const TDatabaseSet& Databases() const override { return DatabaseSet; }
    const TChannelTable& Channels() const override { return ChannelTable; }
    bool LastMessage(uint32_t id, TChannelMask channels, TNachricht& out) const override {
        const auto it = LastFrames.find(id);
        if (it == LastFrames.end() || !(channels & ChannelBit(it->second.Channel)))
            return false;
        out = it->second;
        return true;
    }
    QString& LastRxLogFile() override { return RxLogFile; }
    QString& LastSendListFile() override { return SendListFile; }
    QString& OpenDialogFileName() override { return OpenDialogName; }
    QIcon ButtonImage(int) const override { return QIcon(); }
    const QPixmap& CheckerImage(int index) const override { return FCheckers.at(index); }

private:
    std::vector<QPixmap> FCheckers;
};
