#include "tests/e2e/TestComputer.h"

#include "tests/support/DesktopSession.h"

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraPlatform/Keychain/Keychain.h"

namespace kivora::test {

void enterDesktop(DesktopSession &desktop)
{
    desktop.enter();
    Keychain::setSharedBackendForTesting(nullptr);
}

void storeParentPIN(const QString &pin)
{
    LocalPIN record;
    record.verifier = PINVerifier::make(pin);
    record.save();
}

} // namespace kivora::test
