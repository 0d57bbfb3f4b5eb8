#pragma once
// The channel an instrument or a plot curve takes its frames from: any
// channel, or one of the channel table by name. A name the table does not
// have stays chosen, marked as missing, so a dialog never drops it unasked.

#include <QComboBox>
#include <QString>
#include <QStringList>

class TChannelBox : public QComboBox {
    Q_OBJECT
public:
    explicit TChannelBox(QWidget* parent = nullptr);

    // The channel table's names, in table order; keeps the choice.
    void SetChannels(const QStringList& names);
    // Empty: any channel.
    void SetChoice(const QString& name);
    QString Choice() const;

    // A choice to offer: more than one channel, or one chosen that the
    // table does not have (dialogs show the box only then).
    static bool Needed(const QStringList& names, const QString& choice);

private:
    void Fill(const QString& choice);
    QStringList FNames;
};
