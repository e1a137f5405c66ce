#pragma once

#include "Kivora/DesignSystem/KivoraPalette.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class ReduceMotionSetting;

/// The palette every view reads until a scene places another one.
struct KivoraPaletteKey {
    /// The warmLight palette, built once.
    static KivoraPalette defaultValue();
};

/// What the views of the program read from their surroundings: the palette of the
/// current theme and the reduce-motion setting.
///
/// One shared object; QML sees it as the singleton `EnvironmentValues`. The application
/// object writes `kivoraPalette` whenever the theme changes, so every view that binds to it
/// takes the new colours at once. Components take both values as overridable defaults
/// (`property var kivoraPalette: EnvironmentValues.kivoraPalette`).
class EnvironmentValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kivora::KivoraPalette kivoraPalette READ kivoraPalette WRITE setKivoraPalette NOTIFY kivoraPaletteChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    static EnvironmentValues &shared();
    static EnvironmentValues *create(QQmlEngine *, QJSEngine *);

    explicit EnvironmentValues(ReduceMotionSetting &reduceMotion, QObject *parent = nullptr);

    KivoraPalette kivoraPalette() const { return m_palette; }
    void setKivoraPalette(const KivoraPalette &palette);
    bool reduceMotion() const;

    /// The palette of the theme with this raw value; warmLight (with a warning) for others.
    Q_INVOKABLE kivora::KivoraPalette paletteFor(const QString &kind) const;

signals:
    void kivoraPaletteChanged();
    void reduceMotionChanged();

private:
    ReduceMotionSetting &m_reduceMotion;
    KivoraPalette m_palette;
};

} // namespace kivora
