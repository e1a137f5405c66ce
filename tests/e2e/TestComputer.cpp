#include "tests/e2e/TestComputer.h"

#include "tests/support/DesktopSession.h"

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraPlatform/Keychain/Keychain.h"

#include <QDateTime>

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

QString middayTimeZone()
{
    const int hour = QDateTime::currentDateTimeUtc().time().hour();
    int east = (12 - hour + 24) % 24;
    if (east > 12)
        east -= 24;
    // A zone Qt knows by name too, so the family's rules made there keep its hours; the
    // Etc/GMT names count the offset westwards.
    return QStringLiteral("Etc/GMT%1%2").arg(east > 0 ? QStringLiteral("-") : QStringLiteral("+")).arg(qAbs(east));
}

} // namespace kivora::test
