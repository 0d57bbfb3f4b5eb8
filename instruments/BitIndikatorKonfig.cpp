#include "instruments/BitIndikatorKonfig.h"

#include "app/ChannelBox.h"
#include "app/IdEdit.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "displays/ColorMapping.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/core/ColorNames.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/SignalBinding.h"
#include "signals/core/DatabaseSet.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const ColumnTitles[4] = {
    QT_TRANSLATE_NOOP("TBitKonfigForm", "Bezeichnung"), QT_TRANSLATE_NOOP("TBitKonfigForm", "Farbe"),
    QT_TRANSLATE_NOOP("TBitKonfigForm", "Byte"), QT_TRANSLATE_NOOP("TBitKonfigForm", "Bit")};
constexpr int ColumnWidths[4] = {125, 90, 40, 40};
constexpr int ColumnCaption = 0;
constexpr int ColumnColor = 1;
constexpr int ColumnByte = 2;
constexpr int ColumnBit = 3;
constexpr int HighestBitIndex = 7;
// A CAN FD frame's last byte.
constexpr int HighestByteIndex = 63;
// The number behind a colour, byte or bit cell.
constexpr int ValueRole = Qt::UserRole;

bool IsChoiceColumn(int column) {
    return column >= ColumnColor && column <= ColumnBit;
}

} // namespace

// The grid's cells hold nothing: every cell is read from the dialog's list.
class TLedTableModel : public QAbstractTableModel {
public:
    explicit TLedTableModel(TLedDefinitions& leds) : FLeds(leds) {}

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
        const TLedDefinition* led = At(index.row());
        if (!led || !index.isValid())
            return {};
        if (role == ValueRole) {
            switch (index.column()) {
            case ColumnColor:
                return QVariant::fromValue<uint>(led->Farbe);
            case ColumnByte:
                return led->ByteNr;
            case ColumnBit:
                return led->BitNr;
            default:
                return {};
            }
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case ColumnCaption:
            return led->Bezeichnung;
        case ColumnColor:
            return ColorToString(led->Farbe);
        case ColumnByte:
            return QString::number(led->ByteNr);
        case ColumnBit:
            return QString::number(led->BitNr);
        default:
            return {};
        }
    }

    // Captions as text (of 40 characters or more dropped); colour, byte and
    // bit as numbers from their editors.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.row() >= rowCount())
            return false;
        TLedDefinition& led = FLeds[static_cast<size_t>(index.row())];
        if (role == Qt::EditRole && index.column() == ColumnCaption) {
            const QString text = value.toString();
            if (text.size() < MaxLedCaptionLength)
                led.Bezeichnung = text;
        } else if (role == ValueRole && index.column() == ColumnColor) {
            led.Farbe = static_cast<TColor>(value.toUInt());
        } else if (role == ValueRole && (index.column() == ColumnByte || index.column() == ColumnBit)) {
            (index.column() == ColumnByte ? led.ByteNr : led.BitNr) = static_cast<uint8_t>(value.toUInt());
        } else {
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }

    // Only captions take typed text; the other cells have drop-down editors.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == ColumnCaption)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QCoreApplication::translate("TBitKonfigForm", ColumnTitles[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    const TLedDefinition* At(int row) const {
        return row >= 0 && row < rowCount() ? &FLeds[static_cast<size_t>(row)] : nullptr;
    }

private:
    TLedDefinitions& FLeds;
};

namespace {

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

// Draws the cells the way the list holds them: text at (1, 2), the colour
// column as a framed swatch with the colour's name. Colour, byte and bit are
// edited with drop-down lists; a value the list lacks shows no entry and
// stays unless one is chosen.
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

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!IsChoiceColumn(index.column()))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        if (index.column() == ColumnColor) {
            int colorCount = 0;
            const TColorName* colors = StandardColorNames(colorCount);
            for (int i = 0; i < colorCount; ++i)
                box->addItem(ColorSwatch(colors[i].Value), ColorCaption(colors[i].Value),
                             QVariant::fromValue<uint>(colors[i].Value));
        } else {
            const uint highest = index.column() == ColumnByte ? HighestByteIndex : HighestBitIndex;
            for (uint i = 0; i <= highest; ++i)
                box->addItem(QString::number(i), QVariant::fromValue<uint>(i));
        }
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box || !IsChoiceColumn(index.column()))
            return QStyledItemDelegate::setEditorData(editor, index);
        box->setCurrentIndex(box->findData(QVariant::fromValue<uint>(index.data(ValueRole).toUInt())));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box || !IsChoiceColumn(index.column()))
            return QStyledItemDelegate::setModelData(editor, model, index);
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), ValueRole);
    }

    // A drop-down editor covers its cell from the top left, at least as
    // high as it needs.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        if (!IsChoiceColumn(index.column()))
            return QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        const QRect cell = option.rect;
        editor->setGeometry(cell.left(), cell.top(), cell.width(),
                            std::max(cell.height(), editor->sizeHint().height()));
    }

private:
    const TLedTableModel& FModel;
};

TBitKonfigForm::TBitKonfigForm(TMainServices& services, QWidget* parent)
    : TInstrumentFileDialog(services, QStringLiteral("TBitIndikatorForm"), false, parent) {
    setWindowTitle(tr("Bit Indikator Konfiguration"));

    BitNameGrid = new QTableView(this);
    OKBtn = new QPushButton(tr("OK"), this);
    AbbrechenBtn = new QPushButton(tr("Abbrechen"), this);
    LadenBtn = new QPushButton(tr("Laden"), this);
    SpeichernBtn = new QPushButton(tr("Speichern"), this);
    HinzufuegenBtn = new QPushButton(tr("Hinzufügen"), this);
    EntfernenBtn = new QPushButton(tr("Entfernen"), this);
    SignalBtn = new QPushButton(tr("Signal..."), this);
    SignalLoesenBtn = new QPushButton(tr("Signal lösen"), this);
    SignalLabel = new QLabel(this);
    SignalLabel->setTextFormat(Qt::PlainText);

    const std::pair<QPushButton*, TButtonPicture> pictured[] = {
        {OKBtn, BtnOk},           {AbbrechenBtn, BtnCancel},
        {HinzufuegenBtn, BtnAdd}, {EntfernenBtn, BtnRemove},
        {SpeichernBtn, BtnSave},  {LadenBtn, BtnLoad}};
    for (const auto& [button, picture] : pictured)
        button->setIcon(services.ButtonImage(picture));
    OKBtn->setDefault(true);

    FModel = new TLedTableModel(FLedDefinitionen);
    FModel->setParent(this);
    BitNameGrid->setModel(FModel);
    FDelegate = new TLedCellDelegate(*FModel, BitNameGrid);
    BitNameGrid->setItemDelegate(FDelegate);
    BitNameGrid->verticalHeader()->hide();
    BitNameGrid->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height());
    for (int c = 0; c < 4; ++c)
        BitNameGrid->setColumnWidth(c, ColumnWidths[c]);
    BitNameGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    BitNameGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    BitNameGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    BitNameGrid->setTabKeyNavigation(true);
    BitNameGrid->setShowGrid(true);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(tr("Name"), this), 0, 0);
    form->addWidget(NameEdit, 0, 1);
    form->addWidget(new QLabel(tr("ID"), this), 1, 0);
    form->addWidget(CANIDEdit, 1, 1);
    form->addWidget(ChannelLabel, 2, 0);
    form->addWidget(ChannelEdit, 2, 1);
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(HinzufuegenBtn);
    gridButtons->addWidget(EntfernenBtn);
    gridButtons->addStretch();
    gridButtons->addWidget(SignalBtn);
    gridButtons->addWidget(SignalLoesenBtn);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(new QLabel(tr("LEDs"), this));
    left->addWidget(BitNameGrid, 1);
    left->addWidget(SignalLabel);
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

    setTabOrder(CANIDEdit, ChannelEdit);
    setTabOrder(ChannelEdit, OKBtn);
    setTabOrder(OKBtn, AbbrechenBtn);
    setTabOrder(AbbrechenBtn, NameEdit);
    setTabOrder(NameEdit, LadenBtn);
    setTabOrder(LadenBtn, SpeichernBtn);
    setTabOrder(SpeichernBtn, BitNameGrid);
    setTabOrder(BitNameGrid, HinzufuegenBtn);
    setTabOrder(HinzufuegenBtn, EntfernenBtn);
    setTabOrder(EntfernenBtn, SignalBtn);
    setTabOrder(SignalBtn, SignalLoesenBtn);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LadenBtn, &QPushButton::clicked, this, [this] { LadenBtnClick(); });
    connect(SpeichernBtn, &QPushButton::clicked, this, [this] { SpeichernBtnClick(); });
    connect(HinzufuegenBtn, &QPushButton::clicked, this, [this] { HinzufuegenBtnClick(); });
    connect(EntfernenBtn, &QPushButton::clicked, this, [this] { EntfernenBtnClick(); });
    connect(SignalBtn, &QPushButton::clicked, this, [this] { SignalBtnClick(); });
    connect(SignalLoesenBtn, &QPushButton::clicked, this, [this] { SignalLoesenBtnClick(); });
    connect(BitNameGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                OpenCellEditor(current);
                ShowLedSignal();
            });
    // A click on the current cell opens its editor again.
    connect(BitNameGrid, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (index == BitNameGrid->currentIndex())
            OpenCellEditor(index);
    });
    // The delegate ends an edit (Tab, Return, focus elsewhere): the view
    // moves on as the hint says, the editor goes.
    connect(FDelegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (editor == FEditor)
            CloseCellEditor();
    });

    AddLedDefinition(1);
    RowsChanged();
    CANIDEdit->ShowNumber();

    resize(481, 355);
    move(DialogPosition(size()));
}

TBitKonfigForm::~TBitKonfigForm() {
    // A caption editor still open stores its text while the list exists;
    // no editor outlives it.
    hide();
    delete BitNameGrid;
    BitNameGrid = nullptr;
}

void TBitKonfigForm::AddLedDefinition(unsigned n) {
    TLedDefinition led;
    led.Bezeichnung = QStringLiteral("LED %1").arg(n);
    led.Farbe = 255;
    FLedDefinitionen.push_back(led);
}

void TBitKonfigForm::RowsChanged() {
    CloseCellEditor();
    FModel->Reset();
    ShowLedSignal();
}

int TBitKonfigForm::SignalRow() const {
    const int row = BitNameGrid->currentIndex().row();
    return row >= 0 && row < static_cast<int>(FLedDefinitionen.size()) ? row : 0;
}

void TBitKonfigForm::ShowLedSignal() {
    const TLedDefinition& led = FLedDefinitionen[static_cast<size_t>(SignalRow())];
    QString text;
    if (led.Signal.isEmpty())
        text = tr("LED \"%1\": Byte %2, Bit %3").arg(led.Bezeichnung).arg(led.ByteNr).arg(led.BitNr);
    else if (led.SignalValue)
        text = tr("LED \"%1\": Signal %2 = %3")
                   .arg(led.Bezeichnung, led.Signal)
                   .arg(static_cast<qint64>(*led.SignalValue));
    else
        text = tr("LED \"%1\": Signal %2").arg(led.Bezeichnung, led.Signal);
    SignalLabel->setText(text);
    SignalLoesenBtn->setEnabled(!led.Signal.isEmpty());
}

void TBitKonfigForm::SignalBtnClick() {
    const int row = SignalRow();
    TSignalRef chosen;
    if (PickInstrumentSignal(Services(), this, FLedDefinitionen[static_cast<size_t>(row)].Signal,
                             ChannelChoice().Mask(), chosen))
        BindLed(row, *chosen.Message, chosen.Signal);
}

void TBitKonfigForm::SignalLoesenBtnClick() {
    TLedDefinition& led = FLedDefinitionen[static_cast<size_t>(SignalRow())];
    led.Signal.clear();
    led.SignalValue.reset();
    ShowLedSignal();
}

bool TBitKonfigForm::BindLed(int row, const TMessage& message, int signalIndex) {
    const TSignal& signal = message.Signals[static_cast<size_t>(signalIndex)];
    TLedDefinition& led = FLedDefinitionen[static_cast<size_t>(row)];
    if (signal.Length == 1) {
        led.Signal = SignalReference(message, signal);
        led.SignalValue.reset();
        led.Bezeichnung = signal.Name.left(MaxLedCaptionLength);
    } else if (!signal.Labels.empty()) {
        QDialog chooser(this);
        chooser.setWindowTitle(tr("Wert von %1").arg(signal.Name));
        auto* entries = new QComboBox(&chooser);
        for (const TValueLabel& label : signal.Labels) {
            const QString raw = signal.IsSigned() ? QString::number(static_cast<qint64>(label.Raw))
                                                  : QString::number(label.Raw);
            entries->addItem(raw + QStringLiteral(": ") + label.Text);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
        buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
        connect(buttons, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
        auto* layout = new QVBoxLayout(&chooser);
        layout->addWidget(new QLabel(tr("Die LED leuchtet, wenn %1 gleich ist:").arg(signal.Name), &chooser));
        layout->addWidget(entries);
        layout->addWidget(buttons);
        if (Services().Dialogs().RunDialog(chooser) != QDialog::Accepted || entries->currentIndex() < 0)
            return false;
        const TValueLabel& label = signal.Labels[static_cast<size_t>(entries->currentIndex())];
        led.Signal = SignalReference(message, signal);
        led.SignalValue = label.Raw;
        led.Bezeichnung = label.Text.left(MaxLedCaptionLength);
    } else {
        Services().Dialogs().ShowError(
            this, tr("Eine LED zeigt ein 1-Bit-Signal oder einen Eintrag einer Wertetabelle; "
                     "\"%1\" hat %2 Bits und keine Wertetabelle.")
                      .arg(signal.Name)
                      .arg(signal.Length));
        return false;
    }
    RowsChanged();
    BitNameGrid->setCurrentIndex(FModel->index(row, 0));
    return true;
}

void TBitKonfigForm::OpenCellEditor(const QModelIndex& index) {
    if (FEditor && FEditorIndex == index)
        return;
    // An editor still open on another cell stores its value first.
    if (FEditor)
        emit FDelegate->commitData(FEditor);
    CloseCellEditor();
    if (!index.isValid() || !IsChoiceColumn(index.column()))
        return;
    FEditorIndex = index;
    BitNameGrid->openPersistentEditor(index);
    FEditor = BitNameGrid->indexWidget(index);
    if (!FEditor)
        return;
    FEditor->setFocus(Qt::OtherFocusReason);
    if (auto* box = qobject_cast<QComboBox*>(FEditor.data()); box && FOpenEditorLists)
        box->showPopup();
}

void TBitKonfigForm::CloseCellEditor() {
    if (!FEditor)
        return;
    const QPersistentModelIndex index = FEditorIndex;
    FEditor = nullptr;
    FEditorIndex = QPersistentModelIndex();
    if (index.isValid())
        BitNameGrid->closePersistentEditor(index);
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
    // Enter confirms with the value being edited.
    if (FEditor)
        emit FDelegate->commitData(FEditor);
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

void TBitKonfigForm::ReadKindSection(const TIniFile& file) {
    FLedDefinitionen = ReadLedDefinitions(file);
    // The list is never empty; a file without LEDs gives a fresh dialog's one.
    if (FLedDefinitionen.empty())
        AddLedDefinition(1);
    RowsChanged();
}

void TBitKonfigForm::WriteKindSection(TIniFile& file) const {
    WriteLedDefinitions(file, FLedDefinitionen);
}
