/*
 * Pairs a computer with a household through two peer processes that share one cloud folder under
 * different accounts. The parents' peer gives the household id and two invitations, a short-lived
 * computer peer accepts both, and the preferences are written last. A failed check returns early,
 * so the settings are stored only after both acceptances.
 */
#include "tests/e2e/PairedFamily.h"

#include "tests/support/DesktopSession.h"

#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QTest>
#include <QUuid>

namespace kivora::test {

void PairedFamily::pair(const DesktopSession &desktop)
{
    const QString parentAccount = newCloudAccount();
    m_computerAccount = newCloudAccount();
    m_parents = std::make_unique<CloudHelperProcess>(QStringLiteral(KIVORA_FAMILY_PEER),
                                                     QStringList{m_cloud.path(), parentAccount},
                                                     homeEnvironment(m_parentHome.path()));
    const QString household = m_parents->ask(QStringLiteral("household"));
    QVERIFY2(household.startsWith(QStringLiteral("household ")), qPrintable(household));
    // Keeps all that follows the first space of the reply.
    m_familyID = household.section(' ', 1);
    m_device = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The reply must have three words; the second and third are the invitations.
    const QStringList invitation = m_parents->ask("computer " + m_device + " " + m_computerAccount).split(' ');
    QCOMPARE(invitation.size(), 3);
    {
        CloudHelperProcess computer(QStringLiteral(KIVORA_FAMILY_PEER), QStringList{m_cloud.path(), m_computerAccount},
                                    homeEnvironment(m_computerHome.path()));
        QCOMPARE(computer.ask("accept " + invitation.at(1)), QStringLiteral("accepted"));
        QCOMPARE(computer.ask("accept " + invitation.at(2)), QStringLiteral("accepted"));
    }
    // The same folder, account and device id as above, so the program starts as the computer that
    // accepted.
    UserDefaults settings(desktop.variables().value(QStringLiteral("XDG_CONFIG_HOME"))
                          + QStringLiteral("/Kivora/preferences.json"));
    settings.set(QString::fromLatin1(CloudContainer::folderSettingKey), m_cloud.path());
    settings.set(QString::fromLatin1(CloudContainer::accountSettingKey), m_computerAccount);
    settings.set(QStringLiteral("familyPairingInstallation"), m_device);
}

} // namespace kivora::test
