/*
 * Maps a `KivoraPalette` onto the roles of a `QPalette` and hands the result to a Quick window.
 * `of` starts from a default palette and lets two helpers fill it, surfaces first and then texts;
 * they set separate roles, so neither overwrites the other. `applyTo` builds a fresh palette on
 * each call and keeps no state, so a later change of theme reaches a window only through another
 * call.
 */
#include "Kivora/DesignSystem/ControlsPalette.h"

#include <QQuickWindow>
#include <QtQuick/private/qquickpalette_p.h>

namespace kivora::ControlsPalette {

namespace {

// The same roles as the design system's ColorScheme gives the controls inside one view.
void setSurfaces(QPalette &controls, const KivoraPalette &palette)
{
    controls.setColor(QPalette::Window, palette.canvas);
    controls.setColor(QPalette::Base, palette.card);
    controls.setColor(QPalette::AlternateBase, palette.cardSubtle);
    controls.setColor(QPalette::Button, palette.cardSubtle);
    controls.setColor(QPalette::ToolTipBase, palette.card);
    controls.setColor(QPalette::Light, palette.card);
    controls.setColor(QPalette::Midlight, palette.cardSubtle);
    controls.setColor(QPalette::Mid, palette.cardBorder);
    controls.setColor(QPalette::Dark, palette.sidebarDivider);
    controls.setColor(QPalette::Shadow, palette.cardShadow);
}

void setTexts(QPalette &controls, const KivoraPalette &palette)
{
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::ToolTipText}) {
        // The order matters: `All` covers the disabled group too, so the muted ink has to come
        // second or it would be overwritten by the primary one.
        controls.setColor(QPalette::All, role, palette.inkPrimary);
        controls.setColor(QPalette::Disabled, role, palette.inkMuted);
    }
    controls.setColor(QPalette::PlaceholderText, palette.inkMuted);
    controls.setColor(QPalette::BrightText, palette.card);
    controls.setColor(QPalette::Link, palette.brandPrimary);
    controls.setColor(QPalette::LinkVisited, palette.brandPrimary);
    controls.setColor(QPalette::Highlight, palette.brandPrimary);
    controls.setColor(QPalette::HighlightedText, QColor(Qt::white));
}

} // namespace

QPalette of(const KivoraPalette &palette)
{
    QPalette controls;
    setSurfaces(controls, palette);
    setTexts(controls, palette);
    return controls;
}

void applyTo(QQuickWindow &window, const KivoraPalette &palette)
{
    // The window's palette object is reached through its property by name; when the property
    // yields no `QQuickPalette`, the cast gives null and the window keeps its colours.
    auto *quickPalette = qobject_cast<QQuickPalette *>(window.property("palette").value<QObject *>());
    if (!quickPalette)
        return;
    // Every role at once: each change passes through all the window's items.
    quickPalette->fromQPalette(of(palette));
}

} // namespace kivora::ControlsPalette
