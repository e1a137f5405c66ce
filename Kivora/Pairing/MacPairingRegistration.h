#pragma once

#include "Kivora/Pairing/MacPairing.h"

#include <QObject>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// Makes the program's shared pairing known to QML as the singleton `MacPairing`, so a page
/// hands it to the models it declares. A registration of its own because the pairing can be
/// made without arguments (tests make their own): QML would build such a singleton itself
/// instead of asking `create`.
struct MacPairingRegistration {
    Q_GADGET
    QML_FOREIGN(kivora::MacPairing)
    QML_NAMED_ELEMENT(MacPairing)
    QML_SINGLETON

public:
    static MacPairing *create(QQmlEngine *, QJSEngine *);
};

} // namespace kivora
