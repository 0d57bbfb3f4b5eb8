#pragma once
// Small pieces the instrument windows share.

#include "signals/core/ChannelChoice.h"

#include <QString>
#include <cstdint>

class QMdiSubWindow;
class TDatabaseSet;
struct TSignalRef;
class QWidget;
class TDisplaySettings;
class TMainServices;

// Title bar of an instrument that is closed from its own menu only: the
// system-menu button and one more button, minimise or maximise; no close
// button and no close or maximise entry in the system menu.
enum class TTitleButton { Minimize, Maximize };
void RestrictTitleBar(QMdiSubWindow& window, TTitleButton button);

// Sizes the window around its client widget, which has a fixed size; the
// user cannot resize it. Maximised, the window fills the area, the client at
// its top left.
void FitToClient(QMdiSubWindow& window);

// The identifier a configuration dialog hands back for one it was filled
// with: its formatted text parsed under the current limit.
uint32_t IdThroughDialog(const TDisplaySettings& settings, uint32_t id);

// The configuration dialogs' file dialogs for instrument files; empty when
// the user cancels.
QString AskInstrumentFileToLoad(TMainServices& services, QWidget* parent);
QString AskInstrumentFileToSave(TMainServices& services, QWidget* parent, const QString& instrumentDateiName,
                                const QString& name);

// Runs the signal picker over the loaded databases of the channels, with
// current ("Message.Signal", may be empty) selected. False when the user
// cancels or no database is loaded (said in a message); chosen is valid
// until the databases change.
bool PickInstrumentSignal(TMainServices& services, QWidget* parent, const QString& current,
                          TChannelMask channels, TSignalRef& chosen);
