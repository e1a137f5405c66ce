/*
 * Keeps the fixed facts of each theme in one table and answers every lookup from it. The accessors
 * index the table by the enum's value, while the way back from a raw value searches the themes in
 * picker order.
 */
#include "Kivora/DesignSystem/KivoraThemeKind.h"

namespace kivora::KivoraThemeKinds {

namespace {

struct ThemeDescription {
    const char *rawValue;
    const char *pickerSymbol;
    QRgb symbolColor;
    const char *shortTitle;
    const char *fullTitle;
};

const ThemeDescription &describe(KivoraThemeKind kind)
{
    // Rows must stand in the order of the enumerators, because the kind's integer value is the
    // index: cozyNight is 2 and takes the third row.
    static const ThemeDescription descriptions[] = {
        {"warmLight", "sun.max.fill", qRgb(232, 139, 43), "暖阳", "暖阳绘本"},
        {"eyeCareGreen", "leaf.fill", qRgb(46, 125, 107), "护眼", "护眼绿野"},
        {"cozyNight", "moon.stars.fill", qRgb(123, 140, 255), "夜读", "星光夜读"},
    };
    return descriptions[static_cast<int>(kind)];
}

} // namespace

const std::array<KivoraThemeKind, 3> &allCases()
{
    static const std::array<KivoraThemeKind, 3> kinds = {KivoraThemeKind::warmLight, KivoraThemeKind::eyeCareGreen,
                                                         KivoraThemeKind::cozyNight};
    return kinds;
}

QString rawValue(KivoraThemeKind kind)
{
    return QString::fromLatin1(describe(kind).rawValue);
}

std::optional<KivoraThemeKind> fromRawValue(const QString &rawValue)
{
    for (KivoraThemeKind kind : allCases()) {
        // The whole string must match, so "warmlight" or an empty string falls through to nullopt.
        if (rawValue == QLatin1String(describe(kind).rawValue))
            return kind;
    }
    return std::nullopt;
}

QString pickerSymbol(KivoraThemeKind kind)
{
    return QString::fromLatin1(describe(kind).pickerSymbol);
}

QColor pickerSymbolColor(KivoraThemeKind kind)
{
    return QColor::fromRgb(describe(kind).symbolColor);
}

QString shortTitle(KivoraThemeKind kind)
{
    // The titles hold Chinese characters, so they are decoded as UTF-8, unlike the ASCII raw
    // values and symbol names.
    return QString::fromUtf8(describe(kind).shortTitle);
}

QString fullTitle(KivoraThemeKind kind)
{
    return QString::fromUtf8(describe(kind).fullTitle);
}

} // namespace kivora::KivoraThemeKinds
