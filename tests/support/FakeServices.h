#pragma once
// Test doubles for what the main window offers child windows, and for the
// message box / file dialog seam.

#include "app/ChildForm.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class TFakeMainServices : public TMainServices {
public:
    TDisplaySettings Settings;
    QStringList ProtocolLines;
    int TxCount = 0;
    int RefreshMs = 0;
    bool ShowAscii = false;
    QString RxLogFile, SendListFile, OpenDialogName;
    std::vector<TCanMsg> Sent;
    int32_t SendResult = 0;
    std::vector<std::unique_ptr<QAction>> Entries;

    TFakeMainServices() {
        for (int i = 0; i < 5; ++i) {
            QPixmap p(12, 12);
            p.fill(Qt::white);
            FCheckers.push_back(p);
        }
    }

    const TDisplaySettings& DisplaySettings() const override { return Settings; }
    void ProtokollAddLine(const QString& line) override { ProtocolLines << line; }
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
    int32_t SendMessages(int32_t, TCanMsg* msgs, int32_t count) override {
        for (int32_t i = 0; i < count; ++i)
            Sent.push_back(msgs[i]);
        return SendResult;
    }
    int RxRefreshMs() const override { return RefreshMs; }
    bool RxShowAscii() const override { return ShowAscii; }
    QString& LastRxLogFile() override { return RxLogFile; }
    QString& LastSendListFile() override { return SendListFile; }
    QString& OpenDialogFileName() override { return OpenDialogName; }
    QIcon ButtonImage(int) const override { return QIcon(); }
    const QPixmap& CheckerImage(int index) const override { return FCheckers.at(index); }

private:
    std::vector<QPixmap> FCheckers;
};

// Answers dialogs from queues and records every message shown.
class TFakeDialogs : public TUserDialogs {
public:
    QStringList Errors, Infos;
    std::deque<QString> OpenAnswers, SaveAnswers; // empty string = cancel
    std::vector<TFileDialogRequest> OpenRequests, SaveRequests;

    TFakeDialogs() { SetUserDialogs(this); }
    ~TFakeDialogs() override { SetUserDialogs(nullptr); }

    void ShowError(QWidget*, const QString& text) override { Errors << text; }
    void ShowInfo(QWidget*, const QString& text) override { Infos << text; }
    QString GetOpenFileName(QWidget*, const TFileDialogRequest& r) override {
        OpenRequests.push_back(r);
        return Pop(OpenAnswers);
    }
    QString GetSaveFileName(QWidget*, const TFileDialogRequest& r) override {
        SaveRequests.push_back(r);
        return Pop(SaveAnswers);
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
