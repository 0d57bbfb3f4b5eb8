#pragma once
// Small pieces the instrument windows share.

#include <QString>
#include <cstdint>

class QMdiSubWindow;
class QWidget;
class TDisplaySettings;

// Title bar with system menu and minimise only: no close or maximise from
// the title bar, its menu or Ctrl+F4. The window is closed from its own menu.
void RestrictTitleBar(QMdiSubWindow& window);

// Sizes the window around its client widget, which has a fixed size; the
// user cannot resize it.
void FitToClient(QMdiSubWindow& window);

// The identifier a configuration dialog hands back for one it was filled
// with: its formatted text parsed under the current limit.
uint32_t IdThroughDialog(const TDisplaySettings& settings, uint32_t id);

// The configuration dialogs' file dialogs for instrument files; empty when
// the user cancels.
QString AskInstrumentFileToLoad(QWidget* parent);
QString AskInstrumentFileToSave(QWidget* parent, const QString& instrumentDateiName, const QString& name);
