#include "logfiles/core/LogChannels.h"

#include <algorithm>

TLogChannels::TLogChannels() {
    std::fill(std::begin(FEntry), std::end(FEntry), int16_t(-1));
}

const TLogChannel* TLogChannels::Find(uint8_t index) const {
    return FEntry[index] < 0 ? nullptr : &FList[std::size_t(FEntry[index])];
}

uint8_t TLogChannels::OfName(std::string_view name) {
    const auto same = [name](const TLogChannel& c) {
        return std::string_view(c.Name.constData(), std::size_t(c.Name.size())) == name;
    };
    // A log mostly repeats the name before.
    if (FLastName >= 0 && same(FList[std::size_t(FLastName)]))
        return FList[std::size_t(FLastName)].Index;
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (same(FList[i])) {
            FLastName = int(i);
            return FList[i].Index;
        }
    if (FList.size() >= 256)
        return 255;
    // The digits the name ends in, when they make an index that is free.
    std::size_t digits = 0;
    while (digits < name.size() && digits < 4 && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    TLogChannel c;
    c.Number = -1;
    if (digits > 0 && digits < 4) {
        int number = 0;
        for (std::size_t k = name.size() - digits; k < name.size(); ++k)
            number = number * 10 + (name[k] - '0');
        if (number <= 255)
            c.Number = number;
    }
    int index = c.Number;
    if (index < 0 || FEntry[index] >= 0)
        for (index = 0; FEntry[index] >= 0; ++index) {
        }
    c.Index = uint8_t(index);
    c.Name = QByteArray(name.data(), qsizetype(name.size()));
    FEntry[c.Index] = int16_t(FList.size());
    FLastName = int(FList.size());
    FList.push_back(c);
    return c.Index;
}

uint8_t TLogChannels::OfNumber(uint32_t number) {
    const uint8_t index = uint8_t(std::clamp<uint32_t>(number, 1, 256) - 1);
    if (FEntry[index] < 0) {
        FEntry[index] = int16_t(FList.size());
        TLogChannel c;
        c.Index = index;
        c.Number = index;
        FList.push_back(c);
    }
    return index;
}

QByteArray InterfaceNameOf(const QByteArray& channelName) {
    QByteArray name = channelName.left(16);
    for (char& c : name)
        if (c <= ' ' || c > '~')
            c = '_';
    return name;
}

QByteArray InterfaceNameOf(const QString& channelName) {
    return InterfaceNameOf(channelName.left(16).toUtf8());
}
