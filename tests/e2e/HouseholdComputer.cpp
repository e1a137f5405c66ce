/*
 * Joins this computer to a household by writing its account and a fresh installation id into the
 * desktop's preferences file, having the parents' process register and share the device, and
 * accepting both invitations here. The same id runs through the settings, the device code, the
 * share request and the acceptance, and is returned in the same text form for later "assign"
 * requests.
 */
#include "KivoraCore/Foundation/UuidText.h"
#include "tests/e2e/HouseholdComputer.h"

#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/DesktopSession.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QUrl>
#include <QUuid>

namespace kivora::test {

QString joinHouseholdBeforeStart(const DesktopSession &desktop, const HouseholdPeerProcess &parents,
                                 const QString &account)
{
    const QUuid installation = QUuid::createUuid();
    UserDefaults settings(desktop.variables().value(QStringLiteral("XDG_CONFIG_HOME"))
                          + QStringLiteral("/Kivora/preferences.json"));
    settings.set(QString::fromLatin1(CloudContainer::accountSettingKey), account);
    settings.set(QStringLiteral("familyPairingInstallation"), uuidText(installation));
    // The code has three parts parted by dots: the prefix, the installation id and the account.
    const QString code = QStringLiteral("KV2.") + uuidText(installation) + u'.' + account;
    parents.require({QStringLiteral("add-mac"), code, QStringLiteral("客厅电脑")});
    const HouseholdPeerProcess::Answer links =
        parents.require({QStringLiteral("share-device"), uuidText(installation)});
    CloudContainer container(CloudFolder::defaultPath(), account);
    FamilyPairing pairing(container, settings);
    // The zone names double as the keys of the links in the parents' answer.
    for (const QString &zone : {QStringLiteral("control"), QStringLiteral("activity")})
        awaitCloud(pairing.acceptHouseholdInvitation(QUrl(links.value(zone)), false, installation));
    return uuidText(installation);
}

} // namespace kivora::test
