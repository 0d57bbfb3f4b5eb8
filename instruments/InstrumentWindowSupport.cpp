#include "instruments/InstrumentWindowSupport.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/DisplaySettings.h"
#include "instruments/core/InstrumentFile.h"
#include "signals/SignalPicker.h"
#include "signals/core/DatabaseSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

namespace {

// Title bar without a close button: the style draws one whenever a window has
// a system menu, so this style leaves it out and moves the other buttons
// into its place. Maximised, the window keeps this title bar instead of
// handing its buttons, close included, to the main window's menu bar.
class TNoCloseButtonStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_TitleBar || sub == SC_TitleBarSysMenu || !rect.isValid())
            return rect;
        if (sub == SC_TitleBarCloseButton)
            return QRect();
        const QRect close = QProxyStyle::subControlRect(control, option, SC_TitleBarCloseButton, widget);
        if (!close.isValid())
            return rect;
        // Everything right of the caption moves right by the close button's
        // room; the caption grows by as much.
        int rightmost = -1;
        for (SubControl button :
             {SC_TitleBarMinButton, SC_TitleBarMaxButton, SC_TitleBarNormalButton, SC_TitleBarShadeButton,
              SC_TitleBarUnshadeButton, SC_TitleBarContextHelpButton}) {
            const QRect r = QProxyStyle::subControlRect(control, option, button, widget);
            if (r.isValid())
                rightmost = std::max(rightmost, r.right());
        }
        if (sub == SC_TitleBarLabel) {
            const int shift = rightmost >= 0 ? close.right() - rightmost : close.right() - rect.right();
            return rect.adjusted(0, 0, std::max(0, shift), 0);
        }
        return rect.translated(close.right() - rightmost, 0);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (const auto* titleBar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
            titleBar && control == CC_TitleBar) {
            QStyleOptionTitleBar withoutClose = *titleBar;
            withoutClose.subControls &= ~SC_TitleBarCloseButton;
            QProxyStyle::drawComplexControl(control, &withoutClose, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_Workspace_FillSpaceOnMaximize)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// One style for all such windows, freed with the application.
QStyle* NoCloseButtonStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new TNoCloseButtonStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

Qt::WindowFlags RestrictedFlags(TTitleButton button) {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           (button == TTitleButton::Minimize ? Qt::WindowMinimizeButtonHint : Qt::WindowMaximizeButtonHint);
}

void ApplyFlags(QMdiSubWindow& window, Qt::WindowFlags flags) {
    // Outside an area, and while being added to one, the window sets hints
    // of its own, so this is repeated once the window sits in its area.
    if (window.windowFlags() == flags)
        return;
    const bool visible = window.isVisible();
    window.setWindowFlags(flags);
    if (visible)
        window.show();
}

// Keeps a window's title bar restricted and its frame fitted to its client
// area: both depend on the area and style the window sits in.
class TWindowKeeper : public QObject {
public:
    explicit TWindowKeeper(QMdiSubWindow& window) : QObject(&window) {}
    Qt::WindowFlags Flags;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Also called while the window is being torn down, when it is no
        // longer a sub-window.
        auto* subWindow = qobject_cast<QMdiSubWindow*>(watched);
        if (!subWindow)
            return QObject::eventFilter(watched, event);
        auto& window = *subWindow;
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            if (Flags && window.windowFlags() != Flags)
                QMetaObject::invokeMethod(
                    this, [&window, flags = Flags] { ApplyFlags(window, flags); }, Qt::QueuedConnection);
            FitToClient(window);
            break;
        case QEvent::StyleChange:
            FitToClient(window);
            break;
        case QEvent::WindowStateChange:
            // Seen before the window lays itself out for the new state: a
            // maximised window may grow to the whole area.
            if (window.isMaximized())
                window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            else
                QMetaObject::invokeMethod(
                    this, [&window] { FitToClient(window); }, Qt::QueuedConnection);
            break;
        case QEvent::Resize:
            // A size handed in from outside (layout restore) gives way to
            // the client's; checked once the resize has settled.
            if (!window.isMinimized() && !window.isMaximized() && window.size() != window.sizeHint())
                QMetaObject::invokeMethod(
                    this, [&window] { FitToClient(window); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }
};

TWindowKeeper& Keeper(QMdiSubWindow& window) {
    for (QObject* child : window.children())
        if (auto* keeper = dynamic_cast<TWindowKeeper*>(child))
            return *keeper;
    auto* keeper = new TWindowKeeper(window);
    window.installEventFilter(keeper);
    // Maximised, the part of the window beside the client is the window's own.
    window.setAutoFillBackground(true);
    return *keeper;
}

// The entries of the toolkit's system menu that would close or maximise the
// window go, with their shortcuts.
void RemoveCloseAndMaximizeEntries(QMdiSubWindow& window) {
    QMenu* menu = window.systemMenu();
    if (!menu)
        return;
    // The entries carry the toolkit's own, possibly translated, texts.
    const QString close = QCoreApplication::translate("QMdiSubWindow", "&Close");
    const QString maximize = QCoreApplication::translate("QMdiSubWindow", "Ma&ximize");
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QString text = actions[i]->text();
        if (text == close && i > 0 && actions[i - 1]->isSeparator())
            menu->removeAction(actions[i - 1]);
        if (text == close || text == maximize) {
            actions[i]->setShortcuts({});
            menu->removeAction(actions[i]);
            window.removeAction(actions[i]);
        }
    }
}

} // namespace

void RestrictTitleBar(QMdiSubWindow& window, TTitleButton button) {
    TWindowKeeper& keeper = Keeper(window);
    keeper.Flags = RestrictedFlags(button);
    window.setStyle(NoCloseButtonStyle());
    ApplyFlags(window, keeper.Flags);
    RemoveCloseAndMaximizeEntries(window);
}

void FitToClient(QMdiSubWindow& window) {
    Keeper(window);
    if (QLayout* layout = window.layout(); layout && window.widget())
        layout->setAlignment(window.widget(), Qt::AlignLeft | Qt::AlignTop);
    if (window.isMinimized() || window.isMaximized())
        return;
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize size = window.sizeHint();
    window.resize(size);
    window.setMaximumSize(size);
    if (QWidget* client = window.widget())
        client->update();
}

uint32_t IdThroughDialog(const TDisplaySettings& settings, uint32_t id) {
    uint32_t value = id;
    ParseNumber(settings.FormatCanId(id), value, settings.IdMaxValue());
    return value;
}

namespace {
TFileDialogRequest InstrumentFileRequest(const char* title) {
    TFileDialogRequest request;
    request.Title = QCoreApplication::translate("InstrumentWindowSupport", title);
    request.DefaultSuffix = QString::fromLatin1(InstrumentFileSuffix);
    request.Filter = QCoreApplication::translate("InstrumentFile", InstrumentFileFilter);
    return request;
}
} // namespace

QString AskInstrumentFileToLoad(TMainServices& services, QWidget* parent) {
    return GetSharedOpenFileName(services, parent,
                                 InstrumentFileRequest(QT_TRANSLATE_NOOP(
                                     "InstrumentWindowSupport", "Instrumenten-Einstellungen laden")));
}

QString AskInstrumentFileToSave(TMainServices& services, QWidget* parent, const QString& instrumentDateiName,
                                const QString& name) {
    TFileDialogRequest request = InstrumentFileRequest(
        QT_TRANSLATE_NOOP("InstrumentWindowSupport", "Instrumenten-Einstellungen speichern"));
    request.FileName = ProposedInstrumentFileName(instrumentDateiName, name);
    return services.Dialogs().GetSaveFileName(parent, request);
}

bool PickInstrumentSignal(TMainServices& services, QWidget* parent, const QString& current,
                          TChannelMask channels, TSignalRef& chosen) {
    const TDatabaseSet& databases = services.Databases();
    if (databases.Empty()) {
        services.Dialogs().ShowInfo(
            parent, QCoreApplication::translate(
                        "InstrumentWindowSupport",
                        "Es ist keine CAN-Datenbank geladen (\"Datei\" > \"Datenbank laden...\")."));
        return false;
    }
    const qsizetype dot = current.indexOf(u'.');
    const std::optional<TSignalChoice> choice = PickSignal(
        databases, parent, [&services](QDialog& dialog) { return services.Dialogs().RunDialog(dialog); },
        dot < 0 ? QString() : current.left(dot), dot < 0 ? QString() : current.mid(dot + 1), channels);
    if (!choice)
        return false;
    chosen = databases.FindSignal(choice->Message, choice->Signal, channels);
    return bool(chosen);
}
