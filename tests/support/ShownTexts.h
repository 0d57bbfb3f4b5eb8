#pragma once
// The texts a window shows, each with the room it needs and the room it
// has, for the tests that look at a window in German and in English.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <vector>

struct TShown {
    QString Text;
    int Needed = 0; // pixels; 0 when the text may wrap or scroll
    int Has = 0;
};

inline std::vector<TShown> ShownTexts(QWidget& top) {
    std::vector<TShown> shown;
    shown.push_back({top.windowTitle()});
    // Context menus are hidden until asked for.
    for (const QMenu* menu : top.findChildren<QMenu*>())
        for (const QAction* action : menu->actions())
            shown.push_back({action->text()});
    for (QWidget* w : top.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&top))
            continue;
        // Placed by hand: a longer caption must not push it out of its parent.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
            shown.push_back({QStringLiteral("right edge of ") + w->objectName() + QLatin1Char(' ') +
                                 w->property("text").toString(),
                             w->geometry().right() + 1, w->parentWidget()->width()});
        shown.push_back({w->toolTip()});
        if (auto* label = qobject_cast<QLabel*>(w))
            shown.push_back(
                {label->text(),
                 label->wordWrap() || label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored
                     ? 0
                     : label->minimumSizeHint().width(),
                 label->width()});
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            shown.push_back({check->text(),
                             check->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                 check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                                 check->fontMetrics().horizontalAdvance(check->text()),
                             check->width()});
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            shown.push_back({button->text(), button->sizeHint().width(), button->width()});
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            shown.push_back({group->title(), group->minimumSizeHint().width(), group->width()});
        else if (auto* box = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < box->count(); ++i)
                shown.push_back({box->itemText(i)});
        else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, header->orientation()).toString();
                const int needed = header->fontMetrics().horizontalAdvance(text) + 8;
                shown.push_back(
                    {text, header->orientation() == Qt::Horizontal ? needed : 0, header->sectionSize(i)});
            }
        if (const QVariant placeholder = w->property("placeholderText"); placeholder.isValid())
            shown.push_back({placeholder.toString()});
        for (QAction* action : w->actions())
            shown.push_back({action->text()});
    }
    return shown;
}
