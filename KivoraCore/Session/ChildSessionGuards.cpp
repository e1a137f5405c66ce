/*
 * Guards the signed-in state by sampling clocks, checking wallets and dropping the household link.
 * Store failures become text in `error` instead of leaving these methods. Decisions rest on the
 * published `m_profiles`, which `reloadProfiles` brings up to date.
 */
#include "KivoraCore/Session/ChildSession.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <exception>

namespace kivora {

void ChildSession::checkDeviceClocks()
{
    if (!m_catalog)
        return;
    for (const ChildProfile &profile : m_profiles) {
        // Children of a family are checked by the household sync.
        if (!profile.available || profile.family)
            continue;
        try {
            m_catalog->store(profile.id)->checkClock(Date::now(), Clock::current().uptime());
        } catch (const std::exception &failure) {
            setError(QStringLiteral("无法检查「%1」的设备时间：%2").arg(profile.name, QString::fromUtf8(failure.what())));
        }
    }
}

void ChildSession::checkWallet(const QUuid &profileID)
{
    if (m_damagedWallets.contains(profileID) || !m_catalog)
        return;
    try {
        if (!m_catalog->store(profileID)->isLocalWalletIntact())
            addDamagedWallet(profileID);
    } catch (const std::exception &failure) {
        // A store that fails to open or check proves nothing about the ledger, so the child is not
        // marked damaged.
        setError(QString::fromUtf8(failure.what()));
    }
}

void ChildSession::signOutIfPINProtected(const QString &reason)
{
    const ChildProfile *profile = selectedProfile();
    if (profile && profile->isProtected())
        signOut(reason);
}

void ChildSession::resetHouseholdLink()
{
    emit householdLinkWillReset();
    const ChildProfile *profile = selectedProfile();
    // Must come before the profiles become unavailable, or `reloadProfiles` would sign the child
    // out as "档案已不可用".
    if (profile && profile->family)
        signOut(QStringLiteral("家庭账户已变化"));
    setPending({});
    // With no digest kept, the next sync finds no match and uploads a child's backup again.
    setReported({});
    if (m_catalog) {
        try {
            // No assignment left: every profile of a family becomes unavailable here.
            m_catalog->restrict({});
        } catch (const std::exception &failure) {
            setError(QString::fromUtf8(failure.what()));
            return;
        }
    }
    reloadProfiles();
}

// The pointer leads into `m_profiles`, so it must not be used after that list is replaced; null
// also when the selected id is not published.
const ChildProfile *ChildSession::selectedProfile() const
{
    if (!m_selected)
        return nullptr;
    for (const ChildProfile &profile : m_profiles) {
        if (profile.id == *m_selected)
            return &profile;
    }
    return nullptr;
}

} // namespace kivora
