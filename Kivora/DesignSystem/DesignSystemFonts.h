#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The fonts of the design system: the Material icon font that the program carries among
/// its resources (symbols draw with it whatever the desktop has installed), and the
/// default font of the child's windows, 18 points in a rounded family where the desktop
/// has one. Sizes are points that the design system draws as pixels, like the text sizes
/// of `StorybookStyle`. QML sees the shared object as the singleton `DesignSystemFonts`.
/// GUI thread.
class DesignSystemFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont learningFont READ learningFont CONSTANT)

public:
    static inline const QString iconFontResource = QStringLiteral(":/kivora/fonts/MaterialIcons-Regular.ttf");
    static inline const QString iconFamily = QStringLiteral("Material Icons");
    static constexpr int learningFontSize = 18;

    static DesignSystemFonts &shared();
    static DesignSystemFonts *create(QQmlEngine *, QJSEngine *);

    /// Adds the icon font of the resources to the application's fonts; done once, later
    /// calls only answer. False (with a warning) when the resource cannot be read as a font.
    static bool loadIconFont();

    /// The rounded families this program knows, in order of preference.
    static const QStringList &roundedFamilies();
    /// The first of `roundedFamilies()` that `installed` holds, or empty.
    static QString roundedFamilyAmong(const QStringList &installed);

    /// The rounded family (the desktop's general family when it has no rounded one) at 18.
    QFont learningFont() const;

private:
    DesignSystemFonts() = default;
};

} // namespace kivora
