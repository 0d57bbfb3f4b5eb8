#pragma once
// "Signale bearbeiten": a send-list row's bytes as the signals of its
// database message, each as a physical value or a value-table text, and the
// marks of signals that count with each automatic send.

#include "traffic/core/TimerThread.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
struct TMessage;

class TSignalEditor : public QDialog {
    Q_OBJECT
public:
    // message must outlive the dialog; data is the row's length bytes (up to 64).
    TSignalEditor(const TMessage& message, const uint8_t* data, int length,
                  const std::vector<TCounterField>& counters, QWidget* parent = nullptr);

    // The length bytes with the edited values written in.
    const uint8_t* Data() const { return FData; }
    // The counter fields of the marked signals the bytes carry.
    std::vector<TCounterField> Counters() const;

    // The editor of a signal: a spin box, or a combo box for value-table
    // texts; null for a signal the message does not have.
    QDoubleSpinBox* SpinBox(const QString& signal) const;
    QComboBox* ComboBox(const QString& signal) const;
    QCheckBox* CounterBox(const QString& signal) const;
    // Whether the signal is shown (its multiplexor selects it).
    bool IsShown(const QString& signal) const;
    // Says which values were limited to what their bits hold; empty if none.
    QString LimitText() const;

private:
    struct TRow {
        int Signal = -1;
        bool Edited = false;
        QLabel* Name = nullptr;
        QDoubleSpinBox* Spin = nullptr;
        QComboBox* Combo = nullptr;
        QCheckBox* Counter = nullptr;
    };
    const TRow* RowOf(const QString& signal) const;
    double ValueOf(const TRow& row) const;
    // Writes the edited values into a copy of the original bytes, shows the
    // signals it carries and what was limited.
    void Update();

    const TMessage& FMessage;
    int FLength = 0;
    uint8_t FOriginal[64] = {}; // zero past FLength
    uint8_t FData[64] = {};
    std::vector<TRow> FRows; // in decode order: multiplexors first
    QLabel* FLimits = nullptr;
};
