#include "Kivora/ParentCenter/HouseholdAssignments.h"

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

HouseholdAssignments &HouseholdAssignments::shared()
{
    static UnpairedHouseholdAssignments assignments;
    return assignments;
}

QCoro::Task<> UnpairedHouseholdAssignments::acceptAssignment(MacAssignment assignment,
                                                             std::optional<QUuid> localProfile)
{
    Q_UNUSED(assignment)
    Q_UNUSED(localProfile)
    // Without a family cloud the computer holds no current assignment to match.
    throw PairingFailure(assignmentChanged);
    co_return;
}

QCoro::Task<> UnpairedHouseholdAssignments::refresh()
{
    co_await MacPairing::shared().refresh();
}

} // namespace kivora
