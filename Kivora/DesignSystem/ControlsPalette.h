#pragma once

#include "Kivora/DesignSystem/KivoraPalette.h"

#include <QPalette>

class QQuickWindow;

namespace kivora {

/// The standard controls (dialogs, menus, the menu bar, tooltips, buttons and fields of
/// the Fusion style, and the widgets of the status menu) coloured from a theme: windows on
/// the canvas, menus, fields and tooltips on cards, text in the inks, selection in the
/// brand colour. The application-wide form of what `ColorScheme` does inside one view.
namespace ControlsPalette {

QPalette of(const KivoraPalette &palette);

/// Gives `window` the colours of `palette`; its items, controls and popups inherit them.
/// (The Quick controls' styles start from palettes of their own, not the application's.)
void applyTo(QQuickWindow &window, const KivoraPalette &palette);

} // namespace ControlsPalette

} // namespace kivora
