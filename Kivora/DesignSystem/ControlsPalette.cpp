#include "Kivora/DesignSystem/ControlsPalette.h"

#include <QMetaEnum>
#include <utility>
#include <QQuickWindow>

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

// Sets each role that Qt Quick's colour group `group` has ("windowText"...) to its colour
// in `colours`.
void setColourGroup(QObject *group, const QPalette &colours, QPalette::ColorGroup colourGroup)
{
    if (!group)
        return;
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (int i = 0; i < roles.keyCount(); ++i) {
        QByteArray name = roles.key(i);
        name[0] = char(QChar::toLower(name[0]));
        if (group->metaObject()->indexOfProperty(name.constData()) >= 0)
            group->setProperty(name.constData(), colours.color(colourGroup, QPalette::ColorRole(roles.value(i))));
    }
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
    const QPalette colours = of(palette);
    auto *quickPalette = window.property("palette").value<QObject *>();
    if (!quickPalette)
        return;
    for (const auto &[group, colourGroup] : {std::pair{"active", QPalette::Active}, std::pair{"inactive", QPalette::Inactive},
                                             std::pair{"disabled", QPalette::Disabled}})
        setColourGroup(quickPalette->property(group).value<QObject *>(), colours, colourGroup);
}

} // namespace kivora::ControlsPalette
