#include "traffic/SendGrid.h"

#include "app/MainServices.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace {
// Translated where shown; the ones without words are the same in every language.
const char* const Titles[SendColumnCount] = {"ID",
                                             "DLC",
                                             "D0",
                                             "D1",
                                             "D2",
                                             "D3",
                                             "D4",
                                             "D5",
                                             "D6",
                                             "D7",
                                             "Rem",
                                             QT_TRANSLATE_NOOP("TSendListModel", "Auto"),
                                             QT_TRANSLATE_NOOP("TSendListModel", "Interval"),
                                             QT_TRANSLATE_NOOP("TSendListModel", "Senden"),
                                             QT_TRANSLATE_NOOP("TSendListModel", "Kanal"),
                                             "FD"};
constexpr int DefaultRowHeight = TSendGrid::DefaultRowHeight;
// Text sits 1 pixel right of and 2 pixels below a cell's top left corner.
constexpr QPoint TextOffset(1, 2);
// CheckerImages index for each Rem state.
// By the two bits under SendFlagRemMask.
constexpr TCheckerPicture RemPicture[4] = {CheckEmpty, CheckLetterR, CheckLetterT, CheckLetterA};

// The lengths an FD row can have, as its DLC cell offers them.
constexpr uint8_t FdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

bool IsToggleColumn(int column) {
    return column == SendColRem || column == SendColAuto || column == SendColFd;
}

bool IsFdBytesCell(const TSendeNachricht& row, int column) {
    return row.Fd() && column == SendColD0;
}
} // namespace

QString SendChannelText(const TSendeNachricht& row, const TChannelTable& channels) {
    // A channel the table no longer has shows its number.
    return row.Channel < channels.Count() ? channels.At(row.Channel).Name : QString::number(row.Channel + 1);
}

TSendListModel::TSendListModel(std::vector<TSendeNachricht>& rows, TMainServices& services, QObject* parent)
    : QAbstractTableModel(parent), FRows(rows), FServices(services) {}

// The model reports one row for both an empty vector and a vector of one, so its count alone can't
// tell whether row 0 has data. A valid parent gets 0 because table cells have no children.
int TSendListModel::rowCount(const QModelIndex& parent) const {
    // An emptied list keeps one blank, inert row.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(FRows.size()));
}

int TSendListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SendColumnCount;
}

QVariant TSendListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= FRows.size())
        return QVariant();
    const TSendeNachricht& r = FRows[row];
    const int c = index.column();
    if (c == SendColRem)
        return r.Flags & SendFlagRemMask;
    if (c == SendColAuto)
        return bool(r.Flags & SendFlagAuto);
    if (c == SendColSenden)
        return tr("Senden");
    if (c == SendColKanal)
        return SendChannelText(r, FServices.Channels());
    return SendCellEditText(r, c, FServices.DisplaySettings());
}

QVariant TSendListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < SendColumnCount)
        return tr(Titles[section]);
    return QVariant();
}

Qt::ItemFlags TSendListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (static_cast<std::size_t>(index.row()) < FRows.size() &&
        IsEditableSendCell(FRows[std::size_t(index.row())], index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TSendListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::EditRole || row >= FRows.size() || !IsEditableSendCell(FRows[row], index.column()))
        return false;
    if (index.column() == SendColKanal) {
        if (!ParseChannelText(value.toString(), FServices.Channels().Names(), FRows[row].Channel))
            return false;
    } else {
        SendCellSetEditText(FRows[row], index.column(), value.toString(), FServices.DisplaySettings());
    }
    emit dataChanged(index, index);
    return true;
}

void TSendListModel::RowsAppended(int first, int last) {
    beginInsertRows(QModelIndex(), first, last);
    endInsertRows();
}

// For changes made to the row outside setData(). The range spans all columns, so one call covers
// changes to several cells.
void TSendListModel::RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, SendColumnCount - 1));
}

// pressedRow is kept as a reference, so paint() sees the grid's present value without being told.
// The variable passed must outlive the delegate, as must the row vector.
TSendCellDelegate::TSendCellDelegate(std::vector<TSendeNachricht>& rows, TMainServices& services,
                                     const int& pressedRow, QObject* parent)
    : QStyledItemDelegate(parent), FRows(rows), FServices(services), FPressedRow(pressedRow) {}

void TSendCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QPalette& pal = option.palette;
    const QRect rect = option.rect;
    const bool focused = option.state & QStyle::State_HasFocus;
    p->save();
    p->fillRect(rect, pal.color(focused ? QPalette::Highlight : QPalette::Base));
    p->setPen(pal.color(focused ? QPalette::HighlightedText : QPalette::Text));
    const auto row = static_cast<std::size_t>(index.row());
    if (row < FRows.size()) {
        const TSendeNachricht& r = FRows[row];
        const int c = index.column();
        if (c == SendColRem || c == SendColAuto) {
            const int pic = c == SendColRem ? RemPicture[r.Flags & SendFlagRemMask]
                                            : ((r.Flags & SendFlagAuto) ? CheckMark : CheckEmpty);
            const QPixmap& pm = FServices.CheckerImage(pic);
            p->drawPixmap(rect.left() + (rect.width() - pm.width()) / 2,
                          rect.top() + (DefaultRowHeight - pm.height()) / 2, pm);
        } else if (c == SendColSenden) {
            const bool pressed = FPressedRow == index.row() + 1;
            const QRect b = rect.adjusted(0, 0, -1, -1);
            p->fillRect(rect, pal.color(QPalette::Button));
            p->setPen(pal.color(pressed ? QPalette::Dark : QPalette::Light));
            p->drawLine(b.topLeft(), b.topRight());
            p->drawLine(b.topLeft(), b.bottomLeft());
            p->setPen(pal.color(pressed ? QPalette::Light : QPalette::Dark));
            p->drawLine(b.bottomLeft(), b.bottomRight());
            p->drawLine(b.topRight(), b.bottomRight());
            p->setPen(pal.color(QPalette::ButtonText));
            const QRect textRect(rect.left() + (pressed ? 1 : 0), rect.top() + (pressed ? 1 : 0),
                                 rect.width(), DefaultRowHeight);
            p->drawText(textRect, Qt::AlignCenter, TSendListModel::tr("Senden"));
        } else if (IsFdBytesCell(r, c)) {
            // Eight bytes a line, each under its own D column.
            const TDisplaySettings& settings = FServices.DisplaySettings();
            const int width = rect.width() / SendBytesPerLine;
            for (int k = 0; k < RowBytes(r); ++k)
                p->drawText(QRect(rect.left() + (k % SendBytesPerLine) * width + TextOffset.x(),
                                  rect.top() + (k / SendBytesPerLine) * DefaultRowHeight + TextOffset.y(),
                                  width - TextOffset.x(), DefaultRowHeight),
                            Qt::AlignLeft | Qt::AlignTop, settings.FormatDataByte(r.Data[k]));
        } else {
            const QString text = c == SendColKanal ? SendChannelText(r, FServices.Channels())
                                                   : SendCellEditText(r, c, FServices.DisplaySettings());
            p->drawText(rect.adjusted(TextOffset.x(), TextOffset.y(), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        text);
        }
        if (focused) {
            p->setPen(QPen(pal.color(QPalette::HighlightedText), 1, Qt::DotLine));
            p->drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    p->restore();
}

QWidget* TSendCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    const QPersistentModelIndex target(index);
    // The row follows every change as it is made.
    auto take = [model, target](const QString& text) {
        if (target.isValid())
            model->setData(target, text, Qt::EditRole);
    };
    const auto row = static_cast<std::size_t>(index.row());
    const bool fd = row < FRows.size() && FRows[row].Fd();
    if (index.column() == SendColKanal || (fd && index.column() == SendColDlc)) {
        auto* combo = new QComboBox(parent);
        if (index.column() == SendColKanal)
            combo->addItems(FServices.Channels().Names());
        else
            for (uint8_t length : FdLengths)
                combo->addItem(QString::number(length));
        connect(combo, &QComboBox::activated, combo, [combo, take](int i) { take(combo->itemText(i)); });
        return combo;
    }
    if (fd && index.column() == SendColD0) {
        auto* bytes = new QPlainTextEdit(parent);
        bytes->setFrameShape(QFrame::NoFrame);
        bytes->setLineWrapMode(QPlainTextEdit::NoWrap);
        bytes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bytes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bytes->document()->setDocumentMargin(1);
        // Setting the margin marks the document modified; only typing should.
        bytes->document()->setModified(false);
        connect(bytes, &QPlainTextEdit::textChanged, bytes, [bytes, take] {
            if (bytes->document()->isModified())
                take(bytes->toPlainText());
        });
        return bytes;
    }
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    connect(editor, &QLineEdit::textEdited, editor, take);
    return editor;
}

void TSendCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= FRows.size())
        return;
    const TSendeNachricht& r = FRows[row];
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.column() == SendColKanal ? SendChannelText(r, FServices.Channels())
                                                            : QString::number(RowBytes(r));
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(combo->findText(text));
    } else if (auto* bytes = qobject_cast<QPlainTextEdit*>(editor)) {
        if (!bytes->document()->isModified()) {
            const QSignalBlocker quiet(bytes);
            bytes->setPlainText(SendCellEditText(r, index.column(), FServices.DisplaySettings()));
            bytes->document()->setModified(false);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified()) {
        line->setText(SendCellEditText(r, index.column(), FServices.DisplaySettings()));
    }
}

// Closing the editor with Escape therefore doesn't bring back the old value.
void TSendCellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // Every change was parsed already as it was made.
}

void TSendCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    QRect rect = option.rect;
    // A choice needs the room of its texts, more than a narrow cell has.
    if (qobject_cast<QComboBox*>(editor))
        rect.setWidth(std::max(rect.width(), editor->sizeHint().width()));
    editor->setGeometry(rect);
}

TSendGridTitle::TSendGridTitle(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setFixedHeight(DefaultRowHeight);
    setDefaultSectionSize(35);
    setHighlightSections(false);
    setSectionsClickable(false);
}

void TSendGridTitle::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    const QPalette& pal = palette();
    p->save();
    // Leaves the last pixel column and row free for the dark lines drawn below.
    p->fillRect(rect.adjusted(0, 0, -1, -1), pal.color(QPalette::Button));
    p->setPen(pal.color(QPalette::ButtonText));
    p->drawText(rect.adjusted(TextOffset.x(), TextOffset.y(), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    p->setPen(pal.color(QPalette::Dark));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->restore();
}

TSendGrid::TSendGrid(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new TSendGridTitle(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's minimum would make rows taller than the grid's 16 pixels.
    verticalHeader()->setMinimumSectionSize(DefaultRowHeight);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
}

void TSendGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Stored as a persistent index: if the model is reset before the release, it becomes invalid
    // and the release does nothing.
    if (event->button() == Qt::LeftButton)
        FPressedCell = index;
    if (index.isValid() && index.column() == SendColSenden) {
        GedrueckteZeile = index.row() + 1;
        viewport()->update(visualRect(index));
    }
}

void TSendGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int pressedRow = GedrueckteZeile;
    GedrueckteZeile = 0;
    const QModelIndex pressed = FPressedCell;
    FPressedCell = QPersistentModelIndex();
    if (pressedRow > 0) // the button rises again
        viewport()->update(visualRect(model()->index(pressedRow - 1, SendColSenden)));
    // Only the cell the button went down on acts, and only if the button
    // comes up over it again.
    if (!pressed.isValid() || indexAt(event->position().toPoint()) != pressed || !(HasRows && HasRows()))
        return;
    if (pressed.column() == SendColSenden) {
        if (pressedRow == pressed.row() + 1 && SendRequested)
            SendRequested(pressed.row());
    } else if (IsToggleColumn(pressed.column()) && ToggleRequested) {
        ToggleRequested(pressed.row(), pressed.column());
    }
}

void TSendGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The callback comes last in the condition, so it runs just for a left double click on an
    // identifier with data behind it. If it returns true the base class is skipped, and the cell's
    // editor doesn't open as well.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == SendColId && HasRows &&
        HasRows() && IdDoubleClicked && IdDoubleClicked(index.row())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TSendGrid::keyPressEvent(QKeyEvent* event) {
    if (!(HasRows && HasRows()))
        return; // the blank row of an emptied list takes no keys
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && current.isValid() && IsToggleColumn(current.column()) &&
        ToggleRequested)
        ToggleRequested(current.row(), current.column());
    QTableView::keyPressEvent(event);
}
