/*
 * Reduces a household to a destination, and turns a destination back into a household once the
 * current account and the stored directory record agree with it. The name is not compared: the
 * result takes the directory's, so a renamed household still passes.
 */
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

QCoro::Task<VideoShareDestination> FamilyPairing::videoShareDestination(Household household)
{
    const QString member = co_await accountRecordName();
    co_return VideoShareDestination{household.id, household.name, member, household.cloudOwner};
}

QCoro::Task<Household> FamilyPairing::household(VideoShareDestination destination)
{
    const QString me = co_await accountRecordName();
    // Comes before the zone is chosen, because whether the owner is `me` depends on the account.
    if (destination.member != me)
        throw PairingFailure(QStringLiteral("iCloud 账户已更改，请在 Kivora 中确认当前家庭。"));
    const bool ownHousehold = destination.owner == me;
    const QString zoneName = QStringLiteral("KivoraParents");
    // Owner A under account A gives the zone without an owner name; under account B it gives A's
    // zone.
    const CloudZoneID zone = ownHousehold ? CloudZoneID(zoneName) : CloudZoneID(zoneName, destination.owner);
    const std::optional<CloudRecord> found = co_await record(QStringLiteral("household"), zone, database(zone));
    if (!found)
        throw PairingFailure(QStringLiteral("当前账户已无法访问这个家庭。"));
    const Directory directory = decodeRecordPayload<Directory>(*found);
    // The zone name is fixed, so only the id shows that the owner's zone now holds another
    // household.
    if (directory.id != destination.family)
        throw PairingFailure(QStringLiteral("家庭已更改，请在 Kivora 中确认。"));
    // The reduced form: callers that need the children read the household itself.
    Household household;
    household.id = directory.id;
    household.name = directory.name;
    household.owner = ownHousehold;
    household.cloudOwner = destination.owner;
    household.devices = directory.devices;
    household.zone = zone;
    co_return household;
}

} // namespace kivora
