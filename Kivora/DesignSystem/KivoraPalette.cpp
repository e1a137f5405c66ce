/*
 * Builds a palette value from a theme kind. A table pairs each single-colour field with its value
 * in the three themes, and the constructor walks that table to fill the fields. The hero gradient
 * and the shadow's opacity come from two small functions, since neither fits a table row. Nothing
 * is cached: each construction repeats the work, and two fresh palettes of one kind compare equal.
 */
#include "Kivora/DesignSystem/KivoraPalette.h"

namespace kivora {

namespace {

// One colour of the palette in the three themes, as sRGB 0-255.
struct ThemedColour {
    // Pointer to the member this row fills. A QColor field added to the class without a row here
    // would stay an invalid colour in every theme.
    QColor KivoraPalette::*field;
    QRgb warmLight;
    QRgb eyeCareGreen;
    QRgb cozyNight;

    QRgb in(KivoraThemeKind kind) const
    {
        // There is no default case, so compilers can warn when a new theme is not handled. The
        // last theme breaks out to the return below, which gives every path a value.
        switch (kind) {
        case KivoraThemeKind::warmLight:
            return warmLight;
        case KivoraThemeKind::eyeCareGreen:
            return eyeCareGreen;
        case KivoraThemeKind::cozyNight:
            break;
        }
        return cozyNight;
    }
};

// The accents other than brandPrimary are the same in every theme.
const ThemedColour themedColours[] = {
    {&KivoraPalette::canvas, qRgb(250, 245, 235), qRgb(242, 247, 241), qRgb(26, 32, 51)},
    {&KivoraPalette::canvasGradientTop, qRgb(255, 249, 238), qRgb(247, 250, 239), qRgb(32, 40, 62)},
    {&KivoraPalette::canvasGradientBottom, qRgb(247, 239, 223), qRgb(232, 242, 232), qRgb(24, 29, 48)},
    {&KivoraPalette::sidebar, qRgb(243, 236, 223), qRgb(230, 240, 229), qRgb(20, 25, 40)},
    {&KivoraPalette::sidebarDivider, qRgb(225, 212, 189), qRgb(203, 221, 203), qRgb(54, 63, 90)},
    {&KivoraPalette::card, qRgb(255, 253, 249), qRgb(252, 253, 251), qRgb(35, 42, 64)},
    {&KivoraPalette::cardSubtle, qRgb(247, 240, 227), qRgb(234, 242, 232), qRgb(42, 50, 75)},
    {&KivoraPalette::cardBorder, qRgb(230, 218, 196), qRgb(211, 227, 210), qRgb(59, 69, 102)},
    {&KivoraPalette::cardShadow, qRgb(98, 71, 44), qRgb(52, 84, 61), qRgb(8, 12, 24)},
    {&KivoraPalette::inkPrimary, qRgb(43, 35, 27), qRgb(31, 48, 36), qRgb(245, 239, 228)},
    {&KivoraPalette::inkSecondary, qRgb(109, 95, 78), qRgb(82, 106, 88), qRgb(198, 190, 174)},
    {&KivoraPalette::inkMuted, qRgb(120, 106, 89), qRgb(98, 117, 102), qRgb(171, 165, 151)},
    {&KivoraPalette::brandPrimary, qRgb(79, 91, 213), qRgb(46, 125, 107), qRgb(94, 110, 230)},
    {&KivoraPalette::brandWarm, qRgb(232, 139, 43), qRgb(232, 139, 43), qRgb(232, 139, 43)},
    {&KivoraPalette::brandMint, qRgb(40, 154, 138), qRgb(40, 154, 138), qRgb(40, 154, 138)},
    {&KivoraPalette::brandCoral, qRgb(222, 107, 83), qRgb(222, 107, 83), qRgb(222, 107, 83)},
    {&KivoraPalette::brandGold, qRgb(217, 155, 38), qRgb(217, 155, 38), qRgb(217, 155, 38)},
};

// The card shadow is the one colour with an opacity of its own.
float shadowOpacity(KivoraThemeKind kind)
{
    return kind == KivoraThemeKind::cozyNight ? 0.32f : 0.11f;
}

QList<QColor> heroGradientOf(KivoraThemeKind kind)
{
    switch (kind) {
    case KivoraThemeKind::warmLight:
        return {QColor(255, 228, 175), QColor(253, 235, 216)};
    case KivoraThemeKind::eyeCareGreen:
        return {QColor(213, 236, 217), QColor(238, 243, 215)};
    case KivoraThemeKind::cozyNight:
        break;
    }
    return {QColor(48, 61, 102), QColor(65, 55, 81)};
}

} // namespace

KivoraPalette::KivoraPalette() : KivoraPalette(KivoraThemeKind::warmLight) {}

KivoraPalette::KivoraPalette(KivoraThemeKind themeKind) : kind(themeKind), heroGradient(heroGradientOf(themeKind))
{
    // For eyeCareGreen the first row sets `canvas` to (242, 247, 241). QColor::fromRgb ignores any
    // alpha, so each field comes out opaque.
    for (const ThemedColour &colour : themedColours)
        this->*colour.field = QColor::fromRgb(colour.in(themeKind));
    // Must come after the loop, which assigns `cardShadow` whole and would reset its opacity to 1.
    cardShadow.setAlphaF(shadowOpacity(themeKind));
}

QVariantList KivoraPalette::heroGradientStops() const
{
    // Each colour is wrapped in a QVariant, in gradient order, so that QML can read the stops as a
    // list.
    QVariantList stops;
    for (const QColor &stop : heroGradient)
        stops.append(QVariant::fromValue(stop));
    return stops;
}

} // namespace kivora
