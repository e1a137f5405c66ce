/*
 * Has the catalogue recover the profile's local wallet before the damaged one is removed, and
 * throws when there is no catalogue.
 */
#include "KivoraCore/Session/ChildSession.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfiles.h"

namespace kivora {

void ChildSession::repairWallet(const QUuid &profileID)
{
    if (!m_catalog)
        throw PairingFailure(QStringLiteral("无法打开孩子档案。"));
    m_catalog->recoverLocalWallet(profileID);
    removeDamagedWallet(profileID);
}

} // namespace kivora
