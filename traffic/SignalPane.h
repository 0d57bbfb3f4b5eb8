#pragma once
// The receive list's signal pane: the signals a frame carries, decoded with
// its message from the loaded databases, one row each (name, value, raw).

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QLabel;
class TRxGrid;
struct TMessage;

class TDatabaseSet;

class TSignalPane : public QWidget {
    Q_OBJECT
public:
    enum TColumn { ColSignal = 0, ColWert = 1, ColRoh = 2 };

    explicit TSignalPane(QWidget* parent = nullptr);

    // Shows the signals of a frame of length bytes (up to 64). message
    // null: no database knows the frame. Decodes again only when frame or
    // message changed.
    void ShowFrame(const TMessage* message, uint32_t id, uint8_t flags, uint8_t length, const uint8_t* data);
    // Nothing selected.
    void ShowNothing();
    // The signal column as wide as the longest signal name of the databases
    // (within bounds); the value column takes the room left.
    void FitNames(const TDatabaseSet& databases);

    int RowCount() const { return int(FRows.size()); }
    QString CellText(int column, int row) const;
    QString Caption() const;

private:
    struct TRow {
        QString Name, Value, Raw;
    };
    void Rebuild();

    QLabel* FCaption = nullptr;
    TRxGrid* FGrid = nullptr;
    std::vector<TRow> FRows;
    // The frame shown, to skip decoding it again.
    const TMessage* FMessage = nullptr;
    uint32_t FId = 0;
    uint8_t FFlags = 0, FLength = 0;
    uint8_t FData[64] = {};
    bool FShowing = false;
};
