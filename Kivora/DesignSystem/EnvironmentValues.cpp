/*
 * Keeps the current palette and passes on the reduce-motion setting, so that views can read both
 * from one shared object. The palette is stored here and announced only when it really changes,
 * whereas reduce-motion is read from its own setting on each call and has no copy here that could
 * go stale.
 */
#include "Kivora/DesignSystem/EnvironmentValues.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"
#include "Kivora/DesignSystem/QmlSingleton.h"
#include "Kivora/DesignSystem/ReduceMotionSetting.h"


namespace kivora {

KivoraPalette KivoraPaletteKey::defaultValue()
{
    static const KivoraPalette palette(KivoraThemeKind::warmLight);
    return palette;
}

EnvironmentValues &EnvironmentValues::shared()
{
    static EnvironmentValues *values = new EnvironmentValues(ReduceMotionSetting::shared());
    return *values;
}

EnvironmentValues *EnvironmentValues::create(QQmlEngine *, QJSEngine *)
{
    return sharedForQml(shared());
}

EnvironmentValues::EnvironmentValues(ReduceMotionSetting &reduceMotion, QObject *parent)
    : QObject(parent), m_reduceMotion(reduceMotion), m_palette(KivoraPaletteKey::defaultValue())
{
    // Forwards signal to signal, so bindings on this object refresh when the underlying setting
    // changes.
    connect(&m_reduceMotion, &ReduceMotionSetting::reduceMotionChanged, this, &EnvironmentValues::reduceMotionChanged);
}

void EnvironmentValues::setKivoraPalette(const KivoraPalette &palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    emit kivoraPaletteChanged();
}

bool EnvironmentValues::reduceMotion() const
{
    return m_reduceMotion.reduceMotion();
}

KivoraPalette EnvironmentValues::paletteFor(const QString &kind) const
{
    const std::optional<KivoraThemeKind> themeKind = KivoraThemeKinds::fromRawValue(kind);
    if (!themeKind)
        qCWarning(lcDesignSystem) << "No appearance theme is called" << kind;
    // An unknown name is logged and still yields a usable palette, the warm light one, which is
    // also the default.
    return KivoraPalette(themeKind.value_or(KivoraThemeKind::warmLight));
}

} // namespace kivora
