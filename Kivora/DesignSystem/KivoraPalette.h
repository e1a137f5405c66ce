#pragma once

#include "Kivora/DesignSystem/KivoraThemeKind.h"
#include "Kivora/DesignSystem/ThemeKindRegistration.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The named colours of one appearance theme; every view takes its colours from here.
///
/// A plain value: copied freely, compared field by field. QML reads it as the value type
/// `kivoraPalette` (`palette.card`, `palette.theme === ThemeKind.CozyNight`); `kind` is the
/// theme's raw value. All colours are sRGB
/// with opacity 1 except `cardShadow`, which carries its own opacity.
class KivoraPalette {
    Q_GADGET
    QML_VALUE_TYPE(kivoraPalette)
    Q_PROPERTY(QString kind READ kindRawValue CONSTANT)
    Q_PROPERTY(kivora::ThemeKindRegistration::Kind theme READ theme CONSTANT)
    Q_PROPERTY(bool dark READ isDark CONSTANT)
    Q_PROPERTY(QColor canvas MEMBER canvas CONSTANT)
    Q_PROPERTY(QColor canvasGradientTop MEMBER canvasGradientTop CONSTANT)
    Q_PROPERTY(QColor canvasGradientBottom MEMBER canvasGradientBottom CONSTANT)
    Q_PROPERTY(QColor sidebar MEMBER sidebar CONSTANT)
    Q_PROPERTY(QColor sidebarDivider MEMBER sidebarDivider CONSTANT)
    Q_PROPERTY(QColor card MEMBER card CONSTANT)
    Q_PROPERTY(QColor cardSubtle MEMBER cardSubtle CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder CONSTANT)
    Q_PROPERTY(QColor cardShadow MEMBER cardShadow CONSTANT)
    Q_PROPERTY(QColor inkPrimary MEMBER inkPrimary CONSTANT)
    Q_PROPERTY(QColor inkSecondary MEMBER inkSecondary CONSTANT)
    Q_PROPERTY(QColor inkMuted MEMBER inkMuted CONSTANT)
    Q_PROPERTY(QColor brandPrimary MEMBER brandPrimary CONSTANT)
    Q_PROPERTY(QColor brandWarm MEMBER brandWarm CONSTANT)
    Q_PROPERTY(QColor brandMint MEMBER brandMint CONSTANT)
    Q_PROPERTY(QColor brandCoral MEMBER brandCoral CONSTANT)
    Q_PROPERTY(QColor brandGold MEMBER brandGold CONSTANT)
    Q_PROPERTY(QVariantList heroGradient READ heroGradientStops CONSTANT)

public:
    /// The warmLight palette (what a default-made value holds).
    KivoraPalette();
    /// The palette of `kind`, with every colour of the theme.
    explicit KivoraPalette(KivoraThemeKind kind);

    KivoraThemeKind kind = KivoraThemeKind::warmLight;
    QColor canvas;
    QColor canvasGradientTop;
    QColor canvasGradientBottom;
    QColor sidebar;
    QColor sidebarDivider;
    QColor card;
    QColor cardSubtle;
    QColor cardBorder;
    QColor cardShadow;
    QColor inkPrimary;
    QColor inkSecondary;
    QColor inkMuted;
    QColor brandPrimary;
    QColor brandWarm;
    QColor brandMint;
    QColor brandCoral;
    QColor brandGold;
    /// The two stops of the hero gradient, first stop first.
    QList<QColor> heroGradient;

    QString kindRawValue() const { return KivoraThemeKinds::rawValue(kind); }
    ThemeKindRegistration::Kind theme() const { return ThemeKindRegistration::Kind(int(kind)); }
    /// Whether views drawn with this palette use the dark colour scheme (only on cozyNight).
    bool isDark() const { return kind == KivoraThemeKind::cozyNight; }
    QVariantList heroGradientStops() const;

    friend bool operator==(const KivoraPalette &, const KivoraPalette &) = default;
};

} // namespace kivora
