#pragma once
// Table model and view of the send list: rows read on demand from the
// window's row vector, cells painted by the window's rules.

#include "traffic/core/SendeNachricht.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

class TChannelTable;
class TMainServices;

// The "Kanal" cell: the channel's name, or its number when the table has
// no such channel.
QString SendChannelText(const TSendeNachricht& row, const TChannelTable& channels);

class TSendListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TSendListModel(std::vector<TSendeNachricht>& rows, TMainServices& services, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Structural changes the window makes to the rows.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void RowsAppended(int first, int last);
    void RowChanged(int row);

private:
    std::vector<TSendeNachricht>& FRows;
    TMainServices& FServices;
};

// Paints cells and opens the editor that parses every change at once.
class TSendCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TSendCellDelegate(std::vector<TSendeNachricht>& rows, TMainServices& services, const int& pressedRow,
                      QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    std::vector<TSendeNachricht>& FRows;
    TMainServices& FServices;
    const int& FPressedRow;
};

// The title row, painted like the grid's cells: titles are never elided.
class TSendGridTitle : public QHeaderView {
    Q_OBJECT
public:
    explicit TSendGridTitle(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The grid: "Senden" cells send on press and release over the same cell,
// Space and clicks toggle "Rem", "Auto" and "FD".
class TSendGrid : public QTableView {
    Q_OBJECT
public:
    explicit TSendGrid(QWidget* parent = nullptr);
    static constexpr int DefaultRowHeight = 16;
    std::function<bool()> HasRows;
    std::function<void(int row)> SendRequested;
    std::function<void(int row, int column)> ToggleRequested;
    // A double click on an identifier cell; true when it was taken (the row
    // is edited by signal), else the cell's own editor opens.
    std::function<bool(int row)> IdDoubleClicked;
    // Grid row (1-based, title row 0) whose "Senden" cell is held down; 0 none.
    int GedrueckteZeile = 0;

    // Typing never jumps to another row: only the keys of the cells act.
    void keyboardSearch(const QString&) override {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The cell the left button went down on; a release acts only there.
    QPersistentModelIndex FPressedCell;
};
