#pragma once

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Household/MacAssignment.h"

#include <QPointer>
#include <QUuid>

#include <QCoroTask>

#include <optional>

namespace kivora {

/// The household's side of the parent's profile page: settling a household child the
/// family assigned to this computer, and the sync pass that follows. GUI thread.
class HouseholdAssignments {
public:
    /// Text of a settling that no longer matches the computer's current assignments.
    static inline const QString assignmentChanged = QStringLiteral("家庭分配已变化，请刷新后重新选择。");

    virtual ~HouseholdAssignments() = default;

    /// Links the household child of `assignment` to the local profile `localProfile`, or gives
    /// it a profile of its own without one; the assignment then leaves the session's pending
    /// list and the profiles are published again. Throws `assignmentChanged` when the
    /// computer holds no such assignment now, and the store's errors.
    virtual QCoro::Task<> acceptAssignment(MacAssignment assignment, std::optional<QUuid> localProfile) = 0;
    /// One sync pass with the household; keeps its problems to itself.
    virtual QCoro::Task<> refresh() = 0;
};

/// The household as the computer's pairing knows it: settling reads the computer's binding
/// again and links the child only while its assignment is unchanged. Without a pairing (one
/// not handed in yet) the computer counts as unpaired: settling fails with the pairing's
/// `notPairedText` and no pass runs.
class PairingHouseholdAssignments : public HouseholdAssignments {
public:
    PairingHouseholdAssignments() = default;
    explicit PairingHouseholdAssignments(MacPairing &pairing) : m_pairing(&pairing) {}

    MacPairing *pairing() const { return m_pairing; }
    void setPairing(MacPairing *pairing) { m_pairing = pairing; }

    QCoro::Task<> acceptAssignment(MacAssignment assignment, std::optional<QUuid> localProfile) override;
    QCoro::Task<> refresh() override;

private:
    QPointer<MacPairing> m_pairing;
};

} // namespace kivora
