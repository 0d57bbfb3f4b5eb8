#include "app/core/Channels.h"

#include "app/core/StatusTexts.h"

#include <QCoreApplication>
#include <QLocale>

TChannelTable::TChannelTable() {
    TChannel first;
    first.Name = DefaultName(0);
    FChannels.push_back(first);
}

QString TChannelTable::DefaultName(int index) {
    return QStringLiteral("CAN%1").arg(index + 1);
}

bool TChannelTable::IsValidName(const QString& name) {
    if (name.isEmpty() || name.size() > MaxChannelNameLength)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

int TChannelTable::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (FChannels[std::size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TChannelTable::Names() const {
    QStringList out;
    for (const TChannel& c : FChannels)
        out << c.Name;
    return out;
}

QString TChannelTable::NameProblem(int index, const QString& name) const {
    if (!IsValidName(name))
        return QCoreApplication::translate("Channels",
                                           "Der Kanalname „%1“ geht nicht: 1 bis %2 Zeichen aus Buchstaben "
                                           "A bis Z, Ziffern, „_“, „-“ und „.“.")
            .arg(name)
            .arg(MaxChannelNameLength);
    for (int i = 0; i < Count(); ++i)
        if (i != index && FChannels[std::size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("Channels", "Den Kanalnamen „%1“ hat schon Kanal %2.")
                .arg(name)
                .arg(i + 1);
    return QString();
}

QString TChannelTable::FreeName(int index) const {
    // The default name, else the next default names after it.
    for (int n = index;; ++n) {
        const QString name = DefaultName(n);
        bool taken = false;
        for (int i = 0; i < Count() && !taken; ++i)
            taken = i != index && FChannels[std::size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
}

bool TChannelTable::Add() {
    if (Count() >= MaxChannels)
        return false;
    TChannel c;
    c.BaudIndex = FChannels.back().BaudIndex;
    c.DataKbits = FChannels.back().DataKbits;
    c.ListenOnly = FChannels.back().ListenOnly;
    FChannels.push_back(c);
    FChannels.back().Name = FreeName(Count() - 1);
    return true;
}

bool TChannelTable::Append(const TChannel& channel) {
    if (Count() >= MaxChannels)
        return false;
    FChannels.push_back(channel);
    return true;
}

bool TChannelTable::Remove(int i) {
    if (Count() <= 1 || i < 0 || i >= Count())
        return false;
    FChannels.erase(FChannels.begin() + i);
    return true;
}

void TChannelTable::Normalise() {
    for (int i = 0; i < Count(); ++i) {
        TChannel& c = FChannels[std::size_t(i)];
        bool clash = !IsValidName(c.Name);
        for (int j = 0; j < i && !clash; ++j)
            clash = FChannels[std::size_t(j)].Name.compare(c.Name, Qt::CaseInsensitive) == 0;
        if (clash) {
            // Only the earlier channels count: later ones are fitted after.
            c.Name.clear();
            for (int n = i;; ++n) {
                const QString name = DefaultName(n);
                bool taken = false;
                for (int j = 0; j < i && !taken; ++j)
                    taken = FChannels[std::size_t(j)].Name.compare(name, Qt::CaseInsensitive) == 0;
                if (!taken) {
                    c.Name = name;
                    break;
                }
            }
        }
    }
}

const std::vector<uint32_t>& DataRateChoices() {
    static const std::vector<uint32_t> rates = {0, 500, 1000, 2000, 4000, 5000, 8000};
    return rates;
}

QString DataRateName(uint32_t kbits) {
    if (kbits == 0)
        return QCoreApplication::translate("Channels", "aus");
    if (kbits < 1000)
        return QStringLiteral("%1 kBit/s").arg(kbits);
    // As the windows show numbers: "2,5" in German, "2.5" in English.
    return QStringLiteral("%1 MBit/s").arg(QLocale().toString(double(kbits) / 1000.0, 'g', 6));
}

QString ChannelRatesText(const TChannel& channel) {
    QString text = BaudRateName(channel.BaudIndex).trimmed();
    if (channel.DataKbits > 0)
        text += QStringLiteral(" / ") + DataRateName(channel.DataKbits);
    return text;
}
