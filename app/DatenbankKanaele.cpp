#include "app/DatenbankKanaele.h"

#include "app/UserDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TDatenbankKanaeleForm::TDatenbankKanaeleForm(const QStringList& files,
                                             const std::vector<QStringList>& channels,
                                             const QStringList& channelNames, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Kanäle der Datenbanken"));
    FColumns = channelNames;
    // Channels a file names that the table lacks keep a column, so OK keeps them.
    for (const QStringList& chosen : channels)
        for (const QString& name : chosen)
            if (!FColumns.contains(name, Qt::CaseInsensitive))
                FColumns << name;

    Table = new QTableWidget(int(files.size()), FirstChannelColumn + int(FColumns.size()), this);
    QStringList headers{tr("Datenbank"), tr("alle Kanäle")};
    for (const QString& name : FColumns)
        headers << (channelNames.contains(name, Qt::CaseInsensitive) ? name : tr("%1 (fehlt)").arg(name));
    Table->setHorizontalHeaderLabels(headers);
    Table->verticalHeader()->hide();
    Table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < files.size(); ++row) {
        auto* file = new QTableWidgetItem(QFileInfo(files[row]).fileName());
        file->setToolTip(QDir::toNativeSeparators(files[row]));
        file->setFlags(Qt::ItemIsEnabled);
        Table->setItem(row, ColFile, file);
        const QStringList chosen =
            std::size_t(row) < channels.size() ? channels[std::size_t(row)] : QStringList();
        auto* all = new QTableWidgetItem;
        all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        all->setCheckState(chosen.isEmpty() ? Qt::Checked : Qt::Unchecked);
        Table->setItem(row, ColAll, all);
        for (int c = 0; c < FColumns.size(); ++c) {
            auto* item = new QTableWidgetItem;
            item->setCheckState(chosen.contains(FColumns[c], Qt::CaseInsensitive) ? Qt::Checked
                                                                                  : Qt::Unchecked);
            Table->setItem(row, FirstChannelColumn + c, item);
        }
        Follow(row);
    }
    Table->resizeColumnsToContents();
    Table->horizontalHeader()->setSectionResizeMode(ColFile, QHeaderView::Stretch);
    connect(Table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == ColAll)
            Follow(item->row());
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* hint =
        new QLabel(tr("Eine Datenbank gilt für alle Kanäle oder für die angekreuzten. Auf jedem Kanal "
                      "gilt für eine ID die zuerst geladene Datenbank, die dort gilt."),
                   this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(Table, 1);
    layout->addWidget(buttons);
    resize(std::max(480, Table->horizontalHeader()->length() + 40), 300);
}

// While "alle Kanäle" is ticked the channels' boxes are not the user's to tick.
void TDatenbankKanaeleForm::Follow(int row) {
    const bool all = Table->item(row, ColAll)->checkState() == Qt::Checked;
    for (int c = 0; c < FColumns.size(); ++c) {
        QTableWidgetItem* item = Table->item(row, FirstChannelColumn + c);
        const QSignalBlocker blocker(Table);
        item->setFlags(all ? Qt::ItemIsUserCheckable : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
}

std::vector<QStringList> TDatenbankKanaeleForm::Result() const {
    std::vector<QStringList> out;
    for (int row = 0; row < Table->rowCount(); ++row) {
        QStringList chosen;
        if (Table->item(row, ColAll)->checkState() != Qt::Checked)
            for (int c = 0; c < FColumns.size(); ++c)
                if (Table->item(row, FirstChannelColumn + c)->checkState() == Qt::Checked)
                    chosen << FColumns[c];
        out.push_back(chosen);
    }
    return out;
}

bool EditDatabaseChannels(TUserDialogs& dialogs, QWidget* parent, TLoadedDatabases& databases,
                          std::vector<TLoadedDatabases::TLine>& lines) {
    const QStringList files = databases.Files();
    const std::vector<QStringList> before = databases.AllChannels();
    TDatenbankKanaeleForm form(files, before, databases.ChannelNames(), parent);
    if (dialogs.RunDialog(form) != QDialog::Accepted)
        return false;
    const std::vector<QStringList> after = form.Result();
    bool changed = false;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (after[std::size_t(i)] != before[std::size_t(i)]) {
            databases.SetChannels(files[i], after[std::size_t(i)], lines);
            changed = true;
        }
    return changed;
}
