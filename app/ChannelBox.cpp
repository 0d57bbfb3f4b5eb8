#include "app/ChannelBox.h"

TChannelBox::TChannelBox(QWidget* parent) : QComboBox(parent) {
    Fill(QString());
}

void TChannelBox::SetChannels(const QStringList& names) {
    const QString choice = Choice();
    FNames = names;
    Fill(choice);
}

void TChannelBox::SetChoice(const QString& name) {
    Fill(name.trimmed());
}

QString TChannelBox::Choice() const {
    return currentData().toString();
}

bool TChannelBox::Needed(const QStringList& names, const QString& choice) {
    return names.size() > 1 || (!choice.isEmpty() && !names.contains(choice, Qt::CaseInsensitive));
}

void TChannelBox::Fill(const QString& choice) {
    clear();
    addItem(tr("alle Kanäle"), QString());
    int current = 0;
    for (const QString& name : FNames) {
        addItem(name, name);
        if (name.compare(choice, Qt::CaseInsensitive) == 0)
            current = count() - 1;
    }
    if (!choice.isEmpty() && current == 0) {
        addItem(tr("%1 (fehlt)").arg(choice), choice);
        current = count() - 1;
    }
    setCurrentIndex(current);
}
