#include "instruments/BitIndikatorKonfig.h"

#include "instruments/InstrumentWindowSupport.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "displays/ColorMapping.h"
#include "instruments/core/InstrumentFile.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char* const ColumnTitles[4] = {"Bezeichnung", "Farbe", "Byte", "Bit"};
constexpr int ColumnWidths[4] = {125, 90, 40, 40};
constexpr int ColumnCaption = 0;
constexpr int ColumnColor = 1;
constexpr int ColumnByte = 2;
constexpr int ColumnBit = 3;
constexpr int HighestBitIndex = 7;

} // namespace

// The grid's cells hold nothing: every cell is read from the dialog's list.
class TLedTableModel : public QAbstractTableModel {
public:
    TLedTableModel(TLedDefinitions& leds, TBitKonfigForm& form) : FLeds(leds), FForm(form) {}

    void Reset() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(FLeds.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 4;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TLedDefinition& led = FLeds[static_cast<size_t>(index.row())];
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case ColumnCaption:
            return led.Bezeichnung;
        case ColumnColor:
            return ColorToString(led.Farbe);
        case ColumnByte:
            return QString::number(led.ByteNr);
        case ColumnBit:
            return QString::number(led.BitNr);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != ColumnCaption)
            return false;
        FForm.BitNameGridSetEditText(index.row(), value.toString());
        emit dataChanged(index, index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == ColumnCaption)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromLatin1(ColumnTitles[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    const TLedDefinition* At(int row) const {
        return row >= 0 && row < rowCount() ? &FLeds[static_cast<size_t>(row)] : nullptr;
    }

private:
    TLedDefinitions& FLeds;
    TBitKonfigForm& FForm;
};

namespace {

// Draws the cells the way the list holds them: text at (1, 2), the colour
// column as a framed swatch with the colour's name.
class TLedCellDelegate : public QStyledItemDelegate {
public:
    TLedCellDelegate(const TLedTableModel& model, QObject* parent)
        : QStyledItemDelegate(parent), FModel(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TLedDefinition* led = FModel.At(index.row());
        if (!led)
            return;
        const QPalette& pal = option.palette;
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        QColor background = pal.color(QPalette::Base);
        QColor text = pal.color(QPalette::WindowText);
        if (focused) {
            background = pal.color(QPalette::Highlight);
            text = pal.color(QPalette::HighlightedText);
        }
        const QRect r = option.rect;
        painter->save();
        if (index.column() == ColumnColor) {
            painter->fillRect(r, Qt::white);
            const QRect swatch(QPoint(r.left() + 4, r.top() + 2), QPoint(r.left() + 20, r.bottom() - 3));
            painter->setPen(Qt::black);
            painter->setBrush(ToQColor(led->Farbe, pal));
            painter->drawRect(swatch.adjusted(0, 0, -1, -1));
            const QString name = ColorToString(led->Farbe);
            const QRect textRect(r.left() + 24, r.top() + 2, r.width() - 24, r.height() - 2);
            const QRect used =
                painter->fontMetrics().boundingRect(textRect, Qt::AlignLeft | Qt::AlignTop, name);
            painter->fillRect(used, background);
            painter->setPen(text);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, name);
        } else {
            painter->fillRect(r, background);
            painter->setPen(text);
            painter->drawText(r.adjusted(1, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                              index.data(Qt::DisplayRole).toString());
        }
        painter->restore();
    }

private:
    const TLedTableModel& FModel;
};

QIcon ColorSwatch(TColor color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

// The dialog opens at its own place; kept on screen when the screen is smaller.
QPoint DialogPosition(const QSize& size) {
    QPoint pos(1174, 569);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        pos.setX(std::max(avail.left(), std::min(pos.x(), avail.right() - size.width())));
        pos.setY(std::max(avail.top(), std::min(pos.y(), avail.bottom() - size.height())));
    }
    return pos;
}

} // namespace

TBitKonfigForm::TBitKonfigForm(TMainServices& services, QWidget* parent)
    : QDialog(parent), FServices(services) {
    setWindowTitle(QStringLiteral("Bit Indikator Konfiguration"));

    NameEdit = new QLineEdit(this);
    CANIDEdit = new QLineEdit(this);
    BitNameGrid = new QTableView(this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    AbbrechenBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    LadenBtn = new QPushButton(QStringLiteral("Laden"), this);
    SpeichernBtn = new QPushButton(QStringLiteral("Speichern"), this);
    HinzufuegenBtn = new QPushButton(QStringLiteral("Hinzufügen"), this);
    EntfernenBtn = new QPushButton(QStringLiteral("Entfernen"), this);

    QPushButton* const pictured[6] = {OKBtn,        AbbrechenBtn, HinzufuegenBtn,
                                      EntfernenBtn, SpeichernBtn, LadenBtn};
    for (int i = 0; i < 6; ++i)
        pictured[i]->setIcon(FServices.ButtonImage(i));
    OKBtn->setDefault(true);

    // In-place editors live in the grid and stay hidden until a cell needs them.
    BitComboBox = new QComboBox(BitNameGrid->viewport());
    for (int i = 0; i <= HighestBitIndex; ++i)
        BitComboBox->addItem(QString::number(i));
    BitComboBox->hide();
    ColorBox = new QComboBox(BitNameGrid->viewport());
    int colorCount = 0;
    const TColorName* colors = StandardColorNames(colorCount);
    for (int i = 0; i < colorCount; ++i)
        ColorBox->addItem(ColorSwatch(colors[i].Value), ColorDisplayName(colors[i].Value),
                          QVariant::fromValue<uint>(colors[i].Value));
    ColorBox->hide();

    FModel = new TLedTableModel(FLedDefinitionen, *this);
    FModel->setParent(this);
    BitNameGrid->setModel(FModel);
    BitNameGrid->setItemDelegate(new TLedCellDelegate(*FModel, BitNameGrid));
    BitNameGrid->verticalHeader()->hide();
    BitNameGrid->verticalHeader()->setDefaultSectionSize(BitComboBox->sizeHint().height());
    for (int c = 0; c < 4; ++c)
        BitNameGrid->setColumnWidth(c, ColumnWidths[c]);
    BitNameGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    BitNameGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    BitNameGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    BitNameGrid->setTabKeyNavigation(true);
    BitNameGrid->setShowGrid(true);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    form->addWidget(NameEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("ID"), this), 1, 0);
    form->addWidget(CANIDEdit, 1, 1);
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(HinzufuegenBtn);
    gridButtons->addWidget(EntfernenBtn);
    gridButtons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(new QLabel(QStringLiteral("LEDs"), this));
    left->addWidget(BitNameGrid, 1);
    left->addLayout(gridButtons);
    auto* right = new QVBoxLayout;
    right->addWidget(OKBtn);
    right->addWidget(AbbrechenBtn);
    right->addSpacing(12);
    right->addWidget(LadenBtn);
    right->addWidget(SpeichernBtn);
    right->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(right);

    setTabOrder(CANIDEdit, OKBtn);
    setTabOrder(OKBtn, AbbrechenBtn);
    setTabOrder(AbbrechenBtn, NameEdit);
    setTabOrder(NameEdit, LadenBtn);
    setTabOrder(LadenBtn, SpeichernBtn);
    setTabOrder(SpeichernBtn, BitNameGrid);
    setTabOrder(BitNameGrid, HinzufuegenBtn);
    setTabOrder(HinzufuegenBtn, EntfernenBtn);
    setTabOrder(EntfernenBtn, BitComboBox);
    setTabOrder(BitComboBox, ColorBox);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LadenBtn, &QPushButton::clicked, this, [this] { LadenBtnClick(); });
    connect(SpeichernBtn, &QPushButton::clicked, this, [this] { SpeichernBtnClick(); });
    connect(HinzufuegenBtn, &QPushButton::clicked, this, [this] { HinzufuegenBtnClick(); });
    connect(EntfernenBtn, &QPushButton::clicked, this, [this] { EntfernenBtnClick(); });
    connect(CANIDEdit, &QLineEdit::textChanged, this, [this] { CANIDEditChange(); });
    connect(BitNameGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    BitNameGridSelectCell(current.column(), current.row());
            });
    // A click on the current cell selects it again.
    connect(BitNameGrid, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (index == BitNameGrid->currentIndex())
            BitNameGridSelectCell(index.column(), index.row());
    });

    CANIDEdit->installEventFilter(this);
    BitComboBox->installEventFilter(this);
    ColorBox->installEventFilter(this);
    BitComboBox->view()->installEventFilter(this);
    ColorBox->view()->installEventFilter(this);

    AddLedDefinition(1);
    RowsChanged();
    ShowCanIdFormatted();

    resize(481, 355);
    move(DialogPosition(size()));
}

TBitKonfigForm::~TBitKonfigForm() {
    // A caption editor still open stores its text while the list exists.
    hide();
    // The editors must not write back into a list that is going away.
    FEditorRow = -1;
    BitComboBox->removeEventFilter(this);
    ColorBox->removeEventFilter(this);
    BitComboBox->view()->removeEventFilter(this);
    ColorBox->view()->removeEventFilter(this);
    CANIDEdit->removeEventFilter(this);
}

void TBitKonfigForm::AddLedDefinition(unsigned n) {
    TLedDefinition led;
    led.Bezeichnung = QStringLiteral("LED %1").arg(n);
    led.Farbe = 255;
    FLedDefinitionen.push_back(led);
}

void TBitKonfigForm::RowsChanged() {
    FEditorRow = -1;
    FEditorColumn = -1;
    HideEditor(BitComboBox);
    HideEditor(ColorBox);
    FModel->Reset();
    BitNameGrid->viewport()->update();
}

void TBitKonfigForm::LoadLedDefinitions(const TLedDefinitions& list) {
    if (list.empty())
        return;
    FLedDefinitionen = list;
    for (TLedDefinition& led : FLedDefinitionen)
        led.Bezeichnung.truncate(MaxLedCaptionLength);
    RowsChanged();
}

void TBitKonfigForm::StoreLedDefinitions(TLedDefinitions& list) const {
    if (!FLedDefinitionen.empty())
        list = FLedDefinitionen;
}

void TBitKonfigForm::OKBtnClick() {
    InstrumentDateiName.clear();
    accept();
}

void TBitKonfigForm::HinzufuegenBtnClick() {
    const unsigned rows = static_cast<unsigned>(FLedDefinitionen.size()) + 1;
    if (rows > MaxLedCount)
        return;
    AddLedDefinition(rows);
    RowsChanged();
}

void TBitKonfigForm::EntfernenBtnClick() {
    if (FLedDefinitionen.size() < 2)
        return;
    FLedDefinitionen.pop_back();
    RowsChanged();
}

void TBitKonfigForm::BitNameGridSetEditText(int row, const QString& text) {
    if (row < 0 || row >= static_cast<int>(FLedDefinitionen.size()))
        return;
    if (text.size() < MaxLedCaptionLength)
        FLedDefinitionen[static_cast<size_t>(row)].Bezeichnung = text;
    BitNameGrid->viewport()->update();
}

void TBitKonfigForm::BitNameGridSelectCell(int column, int row) {
    if (column < ColumnColor || column > ColumnBit || row < 0 ||
        row >= static_cast<int>(FLedDefinitionen.size()))
        return;
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && BitNameGrid->isAncestorOf(grabber))
        grabber->releaseMouse();
    // An editor still open on another cell stores its value first.
    ComboBoxExit();
    ColorBoxExit();
    const TLedDefinition& led = FLedDefinitionen[static_cast<size_t>(row)];
    QComboBox* editor = nullptr;
    if (column == ColumnColor) {
        editor = ColorBox;
        // A colour the list lacks shows no entry and stays unless one is chosen.
        ColorBox->setCurrentIndex(ColorBox->findData(QVariant::fromValue<uint>(led.Farbe)));
    } else {
        editor = BitComboBox;
        const uint8_t value = column == ColumnByte ? led.ByteNr : led.BitNr;
        BitComboBox->setCurrentIndex(value <= HighestBitIndex ? value : -1);
    }
    FEditorRow = row;
    FEditorColumn = column;
    const QRect cell = BitNameGrid->visualRect(FModel->index(row, column));
    editor->setGeometry(cell.left(), cell.top(), cell.width(),
                        std::max(cell.height(), editor->sizeHint().height()));
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    if (FOpenEditorLists)
        editor->showPopup();
}

void TBitKonfigForm::HideEditor(QComboBox* box) {
    // Hiding a focused child would let the grid treat the focus move as Tab
    // and jump to another cell; hand the focus to the grid first.
    FHidingEditor = true;
    if (box->hasFocus())
        BitNameGrid->setFocus(Qt::OtherFocusReason);
    box->hide();
    FHidingEditor = false;
}

void TBitKonfigForm::ComboBoxExit() {
    if (!BitComboBox->isVisible())
        return;
    const int row = FEditorRow;
    const int column = FEditorColumn;
    const int chosen = BitComboBox->currentIndex();
    FEditorRow = -1;
    HideEditor(BitComboBox);
    if (row < 0 || row >= static_cast<int>(FLedDefinitionen.size()) || chosen < 0)
        return;
    TLedDefinition& led = FLedDefinitionen[static_cast<size_t>(row)];
    if (column == ColumnByte)
        led.ByteNr = static_cast<uint8_t>(chosen);
    else if (column == ColumnBit)
        led.BitNr = static_cast<uint8_t>(chosen);
    BitNameGrid->viewport()->update();
}

void TBitKonfigForm::ColorBoxExit() {
    if (!ColorBox->isVisible())
        return;
    const int row = FEditorRow;
    const int chosen = ColorBox->currentIndex();
    FEditorRow = -1;
    HideEditor(ColorBox);
    if (row >= 0 && row < static_cast<int>(FLedDefinitionen.size()) && chosen >= 0)
        FLedDefinitionen[static_cast<size_t>(row)].Farbe =
            static_cast<TColor>(ColorBox->itemData(chosen).toUInt());
    BitNameGrid->viewport()->update();
}

void TBitKonfigForm::CloseEditorList(QComboBox* box) {
    box->hidePopup();
}

void TBitKonfigForm::TabFromEditor(QComboBox* box) {
    BitNameGrid->setFocus(Qt::TabFocusReason);
    // Without an active window no focus event arrives; leave the editor anyway.
    if (box->isVisible())
        box == ColorBox ? ColorBoxExit() : ComboBoxExit();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(BitNameGrid, &tab);
}

bool TBitKonfigForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CANIDEdit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            ShowCanIdFormatted();
        return QDialog::eventFilter(watched, event);
    }
    QComboBox* box = nullptr;
    if (watched == BitComboBox || watched == BitComboBox->view())
        box = BitComboBox;
    else if (watched == ColorBox || watched == ColorBox->view())
        box = ColorBox;
    if (!box)
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
        box->isVisible()) {
        if (watched == box->view())
            CloseEditorList(box);
        TabFromEditor(box);
        return true;
    }
    if (watched == box && event->type() == QEvent::KeyPress && box->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter confirms the dialog, with the value being edited: the editor
        // stores it first, then the key goes on to the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            box == ColorBox ? ColorBoxExit() : ComboBoxExit();
    }
    if (watched == box && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the drop-down list or switching applications is no exit.
        if (!FHidingEditor && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            box == ColorBox ? ColorBoxExit() : ComboBoxExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TBitKonfigForm::CANIDEditChange() {
    ParseNumber(CANIDEdit->text(), FCanId, FServices.DisplaySettings().IdMaxValue());
}

void TBitKonfigForm::ShowCanIdFormatted() {
    CANIDEdit->setText(FServices.DisplaySettings().FormatCanId(FCanId));
    // Unchanged text raises no change; parse it back all the same.
    CANIDEditChange();
}

void TBitKonfigForm::SpeichernBtnClick() {
    const QString fileName = AskInstrumentFileToSave(FServices, this, InstrumentDateiName, NameEdit->text());
    if (fileName.isEmpty())
        return;
    InstrumentDateiName = fileName;

    TIniFile file(fileName);
    TInstrumentGeneral general;
    general.Typ = QStringLiteral("TBitIndikatorForm");
    general.Name = NameEdit->text();
    general.CanID = FCanId;
    WriteInstrumentGeneral(file, general, false);
    WriteLedDefinitions(file, FLedDefinitionen);
    QString error;
    if (!file.UpdateFile(&error))
        FServices.Dialogs().ShowError(this, error);
}

void TBitKonfigForm::LadenBtnClick() {
    const QString fileName = AskInstrumentFileToLoad(FServices, this);
    if (fileName.isEmpty())
        return;

    const TIniFile file(fileName);
    const TInstrumentGeneral general = ReadInstrumentGeneral(file, false);
    NameEdit->setText(general.Name);
    InstrumentDateiName = NameEdit->text();
    FCanId = general.CanID;
    // Counts as an edit: the text is parsed back under the current limit.
    ShowCanIdFormatted();
    FLedDefinitionen = ReadLedDefinitions(file);
    // The list is never empty; a file without LEDs gives a fresh dialog's one.
    if (FLedDefinitionen.empty())
        AddLedDefinition(1);
    RowsChanged();
}
