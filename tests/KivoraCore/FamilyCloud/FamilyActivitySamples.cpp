/*
 * Builds a household on a given cloud and pairs computers with it, so tests can publish activity
 * events and look them up. addComputer() goes in order: zones, shares, acceptance, registration, a
 * new read of the household, then the binding from which event() takes the family. The cloud is
 * held by reference and must outlive the object.
 */
#include "tests/KivoraCore/FamilyCloud/FamilyActivitySamples.h"

#include <algorithm>

namespace kivora::test {

namespace {
const QString ownZones = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
}

ActivityFamily::ActivityFamily(HouseholdCloud &cloud) : m_cloud(cloud), m_parent(cloud.open())
{
    m_household = HouseholdCloud::createHousehold(m_parent);
}

PairedComputer &ActivityFamily::addComputer()
{
    auto computer = std::make_unique<PairedComputer>();
    computer->device = QUuid::createUuid();
    computer->side = m_cloud.open();
    HouseholdCloud::makeDeviceZones(m_parent, computer->device, family());
    using Permission = CloudShareParticipant::Permission;
    const QString account = computer->side.account;
    // The computer may only read its control zone, where the parents write, but writes to its
    // activity zone.
    const auto control = awaitCloud(
        m_parent->zoneShare(DeviceZones::control(computer->device, ownZones), {{account, Permission::ReadOnly}}));
    const auto activity = awaitCloud(
        m_parent->zoneShare(DeviceZones::activity(computer->device, ownZones), {{account, Permission::ReadWrite}}));
    HouseholdCloud::accept(computer->side, *control);
    HouseholdCloud::accept(computer->side, *activity);
    HouseholdDevice entry;
    entry.id = computer->device;
    entry.name = QStringLiteral("书房电脑");
    entry.account = account;
    awaitCloud(m_parent->registerDevice(entry, m_household));
    // Without this, household() would still lack the computer just registered.
    m_household = reread();
    // The computer sees the zone under the parents' account name, so `ownZones` would be wrong
    // here.
    computer->binding = {family(), computer->device, DeviceZones::activity(computer->device, m_parent.account), {}};
    // The list holds pointers, so references returned earlier stay valid as it grows.
    m_computers.push_back(std::move(computer));
    return *m_computers.back();
}

Household ActivityFamily::reread()
{
    return *awaitCloud(m_parent->household());
}

FamilyActivityEvent ActivityFamily::event(const PairedComputer &computer, const QString &id, double date,
                                          const QString &action, ActivityModule module)
{
    FamilyActivityEvent event;
    event.id = id;
    event.family = computer.binding.family;
    event.device = computer.device;
    event.date = Date(date);
    event.actor = QStringLiteral("小明");
    event.action = action;
    event.detail = QString();
    event.loggedModule = module;
    return event;
}

QStringList ActivityFamily::publishedIDs(const PairedComputer &computer)
{
    const CloudZoneID zone = DeviceZones::activity(computer.device, ownZones);
    const QByteArray start;
    const CloudZoneChanges changes = awaitCloud(m_parent.container->privateDatabase().fetchZoneChanges(zone, start));
    QStringList ids;
    for (const CloudRecordResult &result : changes.modifications.results) {
        // The zone also holds other records, such as the household marker, and a result may come
        // without a record.
        if (result.record && result.record->recordType() == u"KVActivityEvent")
            ids << result.recordID.recordName;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace kivora::test
