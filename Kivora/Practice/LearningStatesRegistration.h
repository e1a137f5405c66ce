#pragma once

#include "KivoraCore/Trainer/LearningStates.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

/// Makes the learning window's page and round states known to QML as `LearningStates`.
namespace kivora::LearningStatesRegistration {

Q_NAMESPACE
QML_NAMED_ELEMENT(LearningStates)
QML_NAMESPACE_EXTENDED(kivora::LearningStates)

} // namespace kivora::LearningStatesRegistration
