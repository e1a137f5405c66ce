/*
 * Hands QML the shared pairing, marked as C++ owned so the engine never deletes it.
 */
#include "Kivora/Pairing/MacPairingRegistration.h"

#include <QQmlEngine>

namespace kivora {

MacPairing *MacPairingRegistration::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&MacPairing::shared(), QQmlEngine::CppOwnership);
    return &MacPairing::shared();
}

} // namespace kivora
