#pragma once
// The main window's status bar: the connection panel draws the connection
// picture and the bit-rate name, the others hold texts. Next to the "RxMsg"
// panel an extra field shows the lost frames, and at the right end one shows
// the bus load; they are no numbered panels.

#include "app/core/ChannelConnections.h"

#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <array>
#include <vector>

class TConnectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TConnectionPanel(QWidget* parent = nullptr);
    void SetContent(const QPixmap& picture, const QString& baudName);
    const QString& BaudName() const { return FBaudName; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap FPicture;
    QString FBaudName;
};

// The driver panel takes the rest of the bar: where that is too narrow for
// its text, the text ends in "..." and the tooltip gives it whole.
class TRestPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A channel's field: a light in the channel's state colour and a few words.
// It asks for the room of its text at a load of 100 % (so the bar does not
// shift at every change of the load) and, where the bar is too narrow,
// gives way down to its light, its text ending in "..." (the tool tip has
// it all).
class TChannelLabel : public QLabel {
    Q_OBJECT
public:
    explicit TChannelLabel(QWidget* parent = nullptr);
    void SetField(const TChannelField& field);
    TChannelLed Led() const { return FLed; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TChannelLed FLed = TChannelLed::Grey;
    QString FWidest;
};

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    // The panels, by their number.
    enum TPanel : int { PanelConnection, PanelRx, PanelTx, PanelCan, PanelDriver, PanelCount };
    explicit TStatusPanels(QWidget* parent = nullptr);

    TConnectionPanel* ConnectionPanel() const { return FConnection; }
    // The text panels, PanelRx to PanelDriver.
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    // How often a panel's text was written (lets tests see the writes per batch).
    int PanelWrites(int panel) const { return FWrites.at(panel); }

    // The lost-frames field; empty hides it.
    void SetLossText(const QString& text, bool alarm);
    QString LossText() const;

    void SetBusLoadText(const QString& text, const QString& toolTip = QString());
    QString BusLoadText() const;
    QString BusLoadToolTip() const;

    // One field per channel at the right end, in place of the bus load,
    // which they show each for its own bus; none (one channel) shows the
    // bar as ever.
    void SetChannelFields(const std::vector<TChannelField>& fields);
    int ChannelFieldCount() const { return int(FChannelLabels.size()); }
    const TChannelLabel* ChannelField(int i) const { return FChannelLabels.at(std::size_t(i)); }

private:
    QLabel* FLoss;
    QLabel* FBusLoad;
    bool FLossAlarm = false;
    TConnectionPanel* FConnection;
    std::array<QLabel*, PanelCount> FLabels{};
    std::array<int, PanelCount> FWrites{};
    std::vector<TChannelLabel*> FChannelLabels;
};
