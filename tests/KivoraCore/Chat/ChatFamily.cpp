/*
 * Builds a complete family in the constructor, one cloud step after another, and hands out chat
 * endpoints for its two sides. The order matters: the household's id and zone feed the later
 * steps, the device zones exist before they are shared and accepted, and the chat access is
 * published last. The child is written twice under the same id, once in the household zone and
 * once in the computer's control zone. A test that changes child calls the put methods again to
 * store it.
 */
#include "tests/KivoraCore/Chat/ChatFamily.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"

#include <QTest>

namespace kivora::test {

namespace {

void shareDeviceZone(ChatFamily &family, const CloudZoneID &zone)
{
    FamilyPairing::Allowed allowed{{family.computer.account, CloudShareParticipant::Permission::ReadWrite}};
    const std::optional<QUrl> url = awaitCloud(family.parents->zoneShare(zone, allowed));
    HouseholdCloud::accept(family.computer, *url);
}

void putChatRecord(FamilyAccount &owner, const QString &type, const QString &name, const CloudZoneID &zone,
                   const QJsonValue &json)
{
    // An existing record is fetched and refilled, so a repeated call updates it instead of saving
    // a second new one; type only counts when none exists.
    const std::optional<CloudRecord> existing = awaitCloud(owner->record(name, zone, owner->database(zone)));
    CloudRecord record = existing ? *existing : CloudRecord(type, CloudRecordID(name, zone));
    setRecordPayload(record, json);
    awaitCloud(owner->saveRecord(record));
}

} // namespace

ChatFamily::ChatFamily()
{
    household = HouseholdCloud::createHousehold(parents);
    HouseholdCloud::makeDeviceZones(parents, mac, household.id);
    const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    shareDeviceZone(*this, DeviceZones::control(mac, mine));
    shareDeviceZone(*this, DeviceZones::activity(mac, mine));
    awaitCloud(parents->registerDevice(HouseholdDevice{mac, QStringLiteral("书房的电脑"), computer.account, {}, false},
                                       household));
    child.id = QUuid::createUuid();
    child.name = QStringLiteral("小明");
    child.device = mac;
    child.generation = 1;
    child.revision = 1;
    putChild();
    putAssigned();
    awaitCloud(parents->registerChatPhone(phone, QStringLiteral("妈妈"), std::nullopt, std::nullopt, household));
    // Only one phone has been registered by now, so the first contact is this one.
    mum = awaitCloud(parents->chatPhoneDirectory(household)).second.contacts.first();
    publish();
}

void ChatFamily::putChild()
{
    putChatRecord(parents, QStringLiteral("KVChild"), uuidText(child.id), household.zone, child.toJson());
}

void ChatFamily::putAssigned()
{
    const CloudZoneID control = DeviceZones::control(mac, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
    putChatRecord(parents, QStringLiteral("KVAssignedChild"), uuidText(child.id), control, child.toJson());
}

void ChatFamily::publish()
{
    // Reads the household afresh so that the access is published from its stored state, not from
    // the copy held since creation.
    household = *awaitCloud(parents->household());
    awaitCloud(parents->updateChatAccess(household));
}

ChatEndpoint ChatFamily::computerEndpoint() const
{
    return {household.id, child.id, mac, child.generation, parents.account, std::nullopt, std::nullopt, std::nullopt};
}

ChatEndpoint ChatFamily::phoneEndpoint() const
{
    return ChatEndpoint::forPhone(household, child.id, phone, mum);
}

} // namespace kivora::test
