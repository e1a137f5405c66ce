/*
 * Builds the cloud state the household tests start from: accounts on one temporary folder, a
 * computer's zones with their family markers, a household zone with its directory, and accepted
 * shares. open() makes a side, and the static helpers then act on the side they are given. Each
 * cloud step goes through awaitCloud before the next begins, so a zone is saved before the records
 * that live in it.
 */
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"

namespace kivora::test {

HouseholdCloud::HouseholdCloud() = default;

FamilyAccount HouseholdCloud::open(const QString &account)
{
    FamilyAccount side;
    side.account = account;
    side.container = std::make_unique<CloudContainer>(folder(), account);
    // The counter, not the account, names the settings file, so a second side of one account still
    // starts fresh: the first open() uses defaults-1.json, the second defaults-2.json.
    side.defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("defaults-%1.json").arg(++m_opened)));
    // Built on the objects behind the two pointers, whose addresses stay the same when the
    // FamilyAccount is returned or moved.
    side.pairing = std::make_unique<FamilyPairing>(*side.container, *side.defaults);
    return side;
}

void HouseholdCloud::makeDeviceZones(FamilyAccount &owner, const QUuid &device, const QUuid &family)
{
    const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    for (const CloudZoneID &zone : {DeviceZones::control(device, mine), DeviceZones::activity(device, mine)}) {
        awaitCloud(owner.container->privateDatabase().saveZone(zone));
        CloudRecord marker(QStringLiteral("KVDeviceFamily"), CloudRecordID(QStringLiteral("household"), zone));
        marker.setValue(QStringLiteral("familyID"), uuidText(family));
        awaitCloud(owner.container->privateDatabase().saveRecord(marker));
    }
}

CloudRecord HouseholdCloud::saveRecord(FamilyAccount &owner, const QString &type, const QString &name,
                                       const CloudZoneID &zone, const QJsonValue &json,
                                       const QMap<QString, CloudValue> &fields)
{
    CloudRecord record(type, CloudRecordID(name, zone));
    setRecordPayload(record, json);
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
        record.setValue(field.key(), field.value());
    return awaitCloud(owner->database(zone).saveRecord(record));
}

Household HouseholdCloud::createHousehold(FamilyAccount &owner, const QUuid &family)
{
    const CloudZoneID zone(QStringLiteral("KivoraParents"));
    awaitCloud(owner.container->privateDatabase().saveZone(zone));
    saveRecord(owner, QStringLiteral("KVHousehold"), QStringLiteral("household"), zone,
               Directory{family, QStringLiteral("我们家"), {}}.toJson());
    // Reads the household back through the pairing, so the caller holds what the cloud gives and
    // not the Directory built here.
    return *awaitCloud(owner->household());
}

void HouseholdCloud::accept(FamilyAccount &account, const QUrl &url)
{
    const CloudShareMetadata metadata = awaitCloud(account.container->fetchShareMetadata(url));
    awaitCloud(account.container->acceptShare(metadata));
}

QString inactiveBindingOf(const std::function<void()> &call)
{
    // Another type of exception passes through to the caller, so an unexpected failure is not
    // mistaken for an empty result.
    try {
        call();
    } catch (const InactiveDeviceBinding &failure) {
        return failure.message();
    }
    return {};
}

} // namespace kivora::test
