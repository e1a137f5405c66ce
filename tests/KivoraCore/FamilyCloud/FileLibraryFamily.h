/*
 * The constructor takes one cloud folder from empty to a working family: it makes the household,
 * then the device's control and activity zones, has the computer accept both shares, and stores
 * the child last. The household comes first because its zone is where the child's record is saved
 * and where later lookups point. Tests then act through the three accounts, which meet in the
 * shared cloud folder. binding() describes the computer's assignment without reading the cloud, so
 * a test can hand the service a generation that differs from the stored one.
 */
#pragma once

// A child's study-file library on a real cloud folder: the creator's household with one
// computer on its own account and a second parent, for the tests of the file library and of
// the computer's study-file service.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace kivora::test {

using LibraryPermission = CloudShareParticipant::Permission;

/// The creator, the child's computer on its own account, and a second parent.
struct FileLibraryFamily {
    // Must stay above the accounts: members are initialised in declaration order, and each account
    // is opened from this cloud.
    HouseholdCloud cloud;
    FamilyAccount parent = cloud.open();
    FamilyAccount mac = cloud.open();
    FamilyAccount second = cloud.open();
    QUuid family = QUuid::createUuid();
    QUuid device = QUuid::createUuid();
    QUuid childID = QUuid::createUuid();
    Household household;
    QTemporaryDir shelves;

    FileLibraryFamily()
    {
        household = HouseholdCloud::createHousehold(parent, family);
        HouseholdCloud::makeDeviceZones(parent, device, family);
        // The parent names its own zones with the default owner name; binding() names the same
        // activity zone by the parent's account, as the computer sees it.
        const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
        HouseholdCloud::accept(mac, *awaitCloud(parent->zoneShare(DeviceZones::control(device, mine),
                                                                 {{mac.account, LibraryPermission::ReadOnly}})));
        HouseholdCloud::accept(mac, *awaitCloud(parent->zoneShare(DeviceZones::activity(device, mine),
                                                                 {{mac.account, LibraryPermission::ReadWrite}})));
        household.devices = {HouseholdDevice{device, QStringLiteral("书房电脑"), mac.account, {}, false}};
        // Generation 2 is also the default of binding() and macRecipient(), so they match the
        // stored child unless a test asks otherwise.
        saveChild(2, std::nullopt);
    }

    void saveChild(qint64 generation, std::optional<QUuid> destination, const QString &name = QStringLiteral("小明"))
    {
        HouseholdChild child;
        child.id = childID;
        child.name = name;
        child.device = device;
        child.destination = destination;
        child.generation = generation;
        const std::optional<CloudRecord> stored =
            awaitCloud(parent->record(uuidText(childID), household.zone, parent->database(household.zone)));
        // A stored record is changed and saved again, so it keeps its change tag; a new record is
        // made where none was found.
        CloudRecord record = stored ? *stored
                                    : CloudRecord(QStringLiteral("KVChild"), CloudRecordID(uuidText(childID), household.zone));
        setRecordPayload(record, child.toJson());
        awaitCloud(parent->saveRecord(record));
    }

    MacActivityBinding binding(qint64 generation = 2) const
    {
        HouseholdChild child;
        child.id = childID;
        child.generation = generation;
        child.device = device;
        const CloudZoneID activity = DeviceZones::activity(device, parent.account);
        return {family, device, activity, {MacAssignment{family, child, std::nullopt, false, activity}}, {}};
    }

    FileRecipient macRecipient(qint64 generation = 2)
    {
        const MacActivityBinding bound = binding(generation);
        return awaitCloud(mac->fileRecipient(bound.assignments.first(), bound));
    }

    std::optional<CloudRecord> accessRecord()
    {
        const CloudZoneID zone = FamilyPairing::fileZone(family, childID, household.zone.ownerName);
        return awaitCloud(parent->record(QStringLiteral("access"), zone, parent->database(zone)));
    }
};

/// A new file of `bytes` with a random name in `folder`, as the parents' phone picks one.
inline QString writeLibraryFile(const QString &folder, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The file is closed when this object is destroyed at the return, so the bytes are written out
    // before the caller uses the path.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace kivora::test
