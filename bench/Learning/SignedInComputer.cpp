/*
 * Writes the parent PIN and child profile that a measured program starts from, and supplies a
 * memory reading and an event-handling wait; the set-up needs the desktop entered first.
 */
#include "bench/Learning/SignedInComputer.h"

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

namespace kivora::bench {

QUuid setUpSignedInComputer(const QString &parentPIN, const QString &childName)
{
    Keychain::setSharedBackendForTesting(nullptr);
    LocalPIN record = LocalPIN::load();
    record.setVerifier(PINVerifier::make(parentPIN), std::nullopt);
    record.save();
    // growLedger opens the profiles with these same arguments, so it finds the child created here
    // by its id.
    return ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false).create(childName).id;
}

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives this value in kB: "VmRSS: 204800 kB" yields 204800 / 1024 = 200 MiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void pause(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // processEvents returns early once no events are pending, so the deadline, not the 20 ms cap,
    // sets the wait's length.
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace kivora::bench
