#pragma once

// A household on a real cloud folder with computers whose activity zones are shared with
// their own accounts, and activity events to publish there.

#include "KivoraCore/Activity/FamilyActivityEvent.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/MacActivityBinding.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"

#include <QUuid>

namespace kivora::test {

/// One computer of the household: its account's side and its binding.
struct PairedComputer {
    QUuid device;
    FamilyAccount side;
    MacActivityBinding binding;
};

/// The parents' account with its household and the computers it paired.
class ActivityFamily {
public:
    explicit ActivityFamily(HouseholdCloud &cloud);

    FamilyAccount &parent() { return m_parent; }
    const Household &household() const { return m_household; }
    QUuid family() const { return m_household.id; }

    /// A new computer entered in the household directory, with its two device zones made
    /// and shared with its own account (activity read-write), accepted there.
    PairedComputer &addComputer();
    /// The household as read again (after computers were added).
    Household reread();

    /// A device audit event of `computer` (a child signing in) with `id`.
    static FamilyActivityEvent event(const PairedComputer &computer, const QString &id, double date = 700000000.0,
                                     const QString &action = QStringLiteral("孩子登录"),
                                     ActivityModule module = ActivityModule::childSession);
    /// The ids of the "KVActivityEvent" records in `computer`'s activity zone, sorted.
    QStringList publishedIDs(const PairedComputer &computer);

private:
    HouseholdCloud &m_cloud;
    FamilyAccount m_parent;
    Household m_household;
    std::vector<std::unique_ptr<PairedComputer>> m_computers;
};

} // namespace kivora::test
