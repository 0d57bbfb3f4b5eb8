#pragma once
// The main window's status bar: panel 0 draws the connection picture and
// the bit-rate name, panels 1 to 4 hold texts. Next to the "RxMsg" panel an
// extra field shows the lost frames; it is no numbered panel.

#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <array>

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

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    enum { PanelCount = 5 };
    explicit TStatusPanels(QWidget* parent = nullptr);

    TConnectionPanel* ConnectionPanel() const { return FConnection; }
    // Panels 1 to 4.
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    // How often a panel's text was written (lets tests see the writes per batch).
    int PanelWrites(int panel) const { return FWrites.at(panel); }

    // The lost-frames field; empty hides it.
    void SetLossText(const QString& text, bool alarm);
    QString LossText() const;

private:
    QLabel* FLoss;
    bool FLossAlarm = false;
    TConnectionPanel* FConnection;
    std::array<QLabel*, PanelCount> FLabels{};
    std::array<int, PanelCount> FWrites{};
};
