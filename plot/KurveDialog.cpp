#include "plot/KurveDialog.h"

#include "app/ChannelBox.h"
#include "app/IdEdit.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "instruments/ColorBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QDoubleSpinBox* RangeSpin(double value, QWidget* parent) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(-1e12, 1e12);
    spin->setDecimals(3);
    spin->setValue(value);
    return spin;
}
} // namespace

TKurveDialog::TKurveDialog(TMainServices& services, const TCurveSetup& setup, QWidget* parent)
    : QDialog(parent), FServices(services), FSetup(setup) {
    setWindowTitle(tr("Kurve"));
    auto* form = new QFormLayout(this);
    NameEdit = new QLineEdit(setup.Name, this);
    form->addRow(tr("Name:"), NameEdit);
    if (setup.Source == TCurveSource::Signal) {
        form->addRow(tr("Signal:"), new QLabel(setup.Signal, this));
    } else {
        IdEdit = new TIdEdit(services.DisplaySettings(), this);
        IdEdit->SetNumber(setup.Id);
        EditValueToIdText(*IdEdit);
        form->addRow(tr("Identifier:"), IdEdit);
        TermEdit = new QLineEdit(setup.Term, this);
        form->addRow(tr("Term:"), TermEdit);
    }
    ChannelEdit = new TChannelBox(this);
    ChannelEdit->SetChannels(services.Channels().Names());
    ChannelEdit->SetChoice(setup.Channel);
    if (TChannelBox::Needed(services.Channels().Names(), setup.Channel))
        form->addRow(tr("Kanal:"), ChannelEdit);
    else
        ChannelEdit->hide();
    UnitEdit = new QLineEdit(setup.Unit, this);
    form->addRow(tr("Einheit:"), UnitEdit);
    ColorBox = new TColorBox(this);
    ColorBox->SetColor(setup.Color);
    form->addRow(tr("Farbe:"), ColorBox);
    AutoCheck = new QCheckBox(tr("Automatisch"), this);
    AutoCheck->setChecked(setup.AutoRange);
    form->addRow(tr("Wertachse:"), AutoCheck);
    LowSpin = RangeSpin(setup.Low, this);
    HighSpin = RangeSpin(setup.High, this);
    form->addRow(tr("Minimum:"), LowSpin);
    form->addRow(tr("Maximum:"), HighSpin);
    auto follow = [this] {
        LowSpin->setEnabled(!AutoCheck->isChecked());
        HighSpin->setEnabled(!AutoCheck->isChecked());
    };
    connect(AutoCheck, &QCheckBox::toggled, this, follow);
    follow();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TKurveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TKurveDialog::reject);
    form->addRow(buttons);
}

TCurveSetup TKurveDialog::Setup() const {
    TCurveSetup s = FSetup;
    s.Name = NameEdit->text().trimmed();
    if (IdEdit) {
        s.Id = IdEdit->Number();
        s.Term = TermEdit->text();
    }
    if (s.Name.isEmpty())
        s.Name = s.Source == TCurveSource::Signal ? s.Signal : s.Term;
    s.Channel = ChannelEdit->Choice();
    s.Unit = UnitEdit->text().trimmed();
    s.Color = ColorBox->Color();
    s.AutoRange = AutoCheck->isChecked();
    s.Low = LowSpin->value();
    s.High = HighSpin->value();
    return s;
}

void TKurveDialog::accept() {
    if (IdEdit) {
        EditTextToValue(*IdEdit, 0x1FFFFFFF);
        QString failure;
        int start = 0, length = 0;
        if (!CheckTerm(TermEdit->text(), failure, start, length)) {
            FServices.Dialogs().ShowError(this, failure);
            TermEdit->setFocus();
            TermEdit->setSelection(start, length);
            return;
        }
    }
    if (!AutoCheck->isChecked() && LowSpin->value() >= HighSpin->value()) {
        FServices.Dialogs().ShowError(this, tr("Das Minimum muss kleiner als das Maximum sein."));
        return;
    }
    QDialog::accept();
}
