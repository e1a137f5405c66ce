/*
 * Passes both calls on to the pairing; a pairing destroyed meanwhile reads as null, like one never
 * set, so linking throws and refreshing ends quietly.
 */
#include "Kivora/ParentCenter/HouseholdAssignments.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

QCoro::Task<> PairingHouseholdAssignments::acceptAssignment(MacAssignment assignment, std::optional<QUuid> localProfile)
{
    if (!m_pairing)
        throw PairingFailure(MacPairing::notPairedText);
    co_await m_pairing->linkAssignment(std::move(assignment), localProfile);
}

QCoro::Task<> PairingHouseholdAssignments::refresh()
{
    if (m_pairing)
        co_await m_pairing->refresh();
}

} // namespace kivora
