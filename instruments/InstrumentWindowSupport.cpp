#include "instruments/InstrumentWindowSupport.h"

#include "app/UserDialogs.h"
#include "app/core/DisplaySettings.h"
#include "instruments/core/InstrumentFile.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
constexpr Qt::WindowFlags RestrictedFlags =
    Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;

void ApplyRestrictedFlags(QMdiSubWindow& window) {
    // Without the system-menu hint the style draws no close button either.
    // Outside an area, and while being added to one, the window adds that
    // hint itself, so this is repeated once the window sits in its area.
    if (window.windowFlags() == RestrictedFlags)
        return;
    const bool visible = window.isVisible();
    window.setWindowFlags(RestrictedFlags);
    if (visible)
        window.show();
}

// Keeps a window's title bar restricted and its frame fitted to its client
// area: both depend on the area and style the window sits in.
class TWindowKeeper : public QObject {
public:
    explicit TWindowKeeper(QMdiSubWindow& window) : QObject(&window) {}
    bool Restricted = false;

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
            if (Restricted && window.windowFlags() != RestrictedFlags)
                QMetaObject::invokeMethod(
                    this, [&window] { ApplyRestrictedFlags(window); }, Qt::QueuedConnection);
            FitToClient(window);
            break;
        case QEvent::StyleChange:
            FitToClient(window);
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
    return *keeper;
}
} // namespace

void RestrictTitleBar(QMdiSubWindow& window) {
    Keeper(window).Restricted = true;
    ApplyRestrictedFlags(window);
    // A system menu of our own: the standard one carries the close and
    // maximise entries and the close shortcut.
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Wiederherstellen"), &window, &QWidget::showNormal);
    menu->addAction(QStringLiteral("Minimieren"), &window, &QWidget::showMinimized);
    window.setSystemMenu(menu);
}

void FitToClient(QMdiSubWindow& window) {
    Keeper(window);
    if (window.isMinimized() || window.isMaximized())
        return;
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize size = window.sizeHint();
    window.resize(size);
    window.setMaximumSize(size);
}

uint32_t IdThroughDialog(const TDisplaySettings& settings, uint32_t id) {
    uint32_t value = id;
    ParseNumber(settings.FormatCanId(id), value, settings.IdMaxValue());
    return value;
}

namespace {
TFileDialogRequest InstrumentFileRequest(const char* title) {
    TFileDialogRequest request;
    request.Title = QString::fromUtf8(title);
    request.DefaultSuffix = QString::fromLatin1(InstrumentFileSuffix);
    request.Filter = QString::fromUtf8(InstrumentFileFilter);
    return request;
}
} // namespace

QString AskInstrumentFileToLoad(QWidget* parent) {
    return UserDialogs().GetOpenFileName(parent, InstrumentFileRequest("Instrumenten-Einstellungen laden"));
}

QString AskInstrumentFileToSave(QWidget* parent, const QString& instrumentDateiName, const QString& name) {
    TFileDialogRequest request = InstrumentFileRequest("Instrumenten-Einstellungen speichern");
    request.FileName = ProposedInstrumentFileName(instrumentDateiName, name);
    return UserDialogs().GetSaveFileName(parent, request);
}
