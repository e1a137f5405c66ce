#pragma once

#include "KivoraCore/Trainer/Trainer.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Makes the learning window's model known to QML as `Trainer`, so a page declares the model
/// it is handed by its type. Registered with the design system because it is the one module
/// every page imports; the program makes the model, QML never does.
struct TrainerRegistration {
    Q_GADGET
    QML_FOREIGN(kivora::Trainer)
    QML_NAMED_ELEMENT(Trainer)
    QML_UNCREATABLE("The learning window's model is made by the program.")
};

} // namespace kivora
