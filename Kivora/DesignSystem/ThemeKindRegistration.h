#pragma once

#include "Kivora/DesignSystem/KivoraThemeKind.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

/// The appearance themes under names QML can compare against (`ThemeKind.CozyNight`):
/// each has the value of the theme of the same name, so a palette's `theme` compares
/// equal to it.
namespace kivora::ThemeKindRegistration {

Q_NAMESPACE
QML_NAMED_ELEMENT(ThemeKind)

enum class Kind {
    WarmLight = int(KivoraThemeKind::warmLight),
    EyeCareGreen = int(KivoraThemeKind::eyeCareGreen),
    CozyNight = int(KivoraThemeKind::cozyNight),
};
Q_ENUM_NS(Kind)

} // namespace kivora::ThemeKindRegistration
