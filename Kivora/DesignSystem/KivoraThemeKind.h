#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace kivora {

/// The three appearance themes, in the order the theme picker shows them.
enum class KivoraThemeKind {
    warmLight,
    eyeCareGreen,
    cozyNight,
};

/// What belongs to each theme besides its palette: raw value, picker symbol and titles.
namespace KivoraThemeKinds {

const std::array<KivoraThemeKind, 3> &allCases();

/// "warmLight", "eyeCareGreen" or "cozyNight"; also the theme's id.
QString rawValue(KivoraThemeKind kind);
/// The theme with exactly this raw value (case-sensitive), or nothing.
std::optional<KivoraThemeKind> fromRawValue(const QString &rawValue);

/// The system symbol name shown for the theme in the picker.
QString pickerSymbol(KivoraThemeKind kind);
/// The colour of that symbol; it does not follow the current theme.
QColor pickerSymbolColor(KivoraThemeKind kind);
/// The two-character title shown in the picker.
QString shortTitle(KivoraThemeKind kind);
/// The four-character title read by assistive technology.
QString fullTitle(KivoraThemeKind kind);

} // namespace KivoraThemeKinds

} // namespace kivora
