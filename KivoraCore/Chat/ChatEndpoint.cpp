/*
 * Builds the two kinds of chat endpoint and derives names from them. forProfile describes the
 * computer and forPhone a parent's phone; chatZone uses only family, child and owner, so both ends
 * get the same zone name, while identityText uses every field.
 */
#include "KivoraCore/Chat/ChatEndpoint.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/Household.h"
#include "KivoraCore/Profiles/ChildProfile.h"

namespace kivora {

namespace {

QString endpointUuidText(const QUuid &id)
{
    return uuidText(id);
}

} // namespace

CloudZoneID chatZoneID(const QUuid &family, const QUuid &child, const QString &owner)
{
    return {QStringLiteral("KVChat-%1-%2").arg(endpointUuidText(family), endpointUuidText(child)), owner};
}

CloudZoneID ChatEndpoint::chatZone() const
{
    return chatZoneID(family, child, owner);
}

QString ChatEndpoint::identityText() const
{
    // Absent values keep their place as empty parts: a computer at generation 7 ends in
    // "/7/child//". Changing the order or the separator would give an existing message store
    // another name.
    const QStringList parts{owner,
                            endpointUuidText(family),
                            endpointUuidText(child),
                            endpointUuidText(device),
                            QString::number(generation),
                            contact ? endpointUuidText(*contact) : QStringLiteral("child"),
                            member.value_or(QString()),
                            phoneBinding ? endpointUuidText(*phoneBinding) : QString()};
    return parts.join(QLatin1Char('/'));
}

std::optional<ChatEndpoint> ChatEndpoint::forProfile(const ChildProfile &profile, const QUuid &device)
{
    // The optionals are dereferenced below, so each must be checked first.
    if (!profile.available || !profile.family || !profile.child || !profile.rewardZoneOwner)
        return std::nullopt;
    return ChatEndpoint{*profile.family, *profile.child, device, profile.generation, *profile.rewardZoneOwner,
                        std::nullopt,    std::nullopt,   std::nullopt};
}

ChatEndpoint ChatEndpoint::forPhone(const Household &household, const QUuid &child, const QUuid &device,
                                    const ChatContact &contact)
{
    // The account and binding are copied from the contact as it is now; after a takeover, an
    // endpoint made earlier no longer equals a new one.
    return {household.id, child, device, 0, household.zone.ownerName, contact.id, contact.account, contact.binding};
}

} // namespace kivora
