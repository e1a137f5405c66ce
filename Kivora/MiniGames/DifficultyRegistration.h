#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

/// The difficulties of the games under names QML can compare against (`Difficulty.Medium`):
/// each has the value of the model's difficulty of the same name, so a page model's
/// `difficulty` compares equal to it.
namespace kivora::DifficultyRegistration {

Q_NAMESPACE
QML_NAMED_ELEMENT(Difficulty)

enum class Level {
    Low = int(ComputerDifficulty::low),
    Medium = int(ComputerDifficulty::medium),
    High = int(ComputerDifficulty::high),
};
Q_ENUM_NS(Level)

} // namespace kivora::DifficultyRegistration
