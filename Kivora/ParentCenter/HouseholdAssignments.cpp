#include "Kivora/ParentCenter/HouseholdAssignments.h"

#include "Kivora/Pairing/MacPairing.h"

namespace kivora {

HouseholdAssignments &HouseholdAssignments::shared()
{
    static PairingHouseholdAssignments assignments(MacPairing::shared());
    return assignments;
}

QCoro::Task<> PairingHouseholdAssignments::acceptAssignment(MacAssignment assignment, std::optional<QUuid> localProfile)
{
    co_await m_pairing.linkAssignment(std::move(assignment), localProfile);
}

QCoro::Task<> PairingHouseholdAssignments::refresh()
{
    co_await m_pairing.refresh();
}

} // namespace kivora
