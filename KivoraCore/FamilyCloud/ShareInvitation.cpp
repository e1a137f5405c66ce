/*
 * Accepts an invitation only when all five comparisons of its metadata hold.
 */
#include "KivoraCore/FamilyCloud/ShareInvitation.h"

#include "KivoraPlatform/Cloud/CloudContainerIdentifier.h"

namespace kivora {

bool hasInvitationForm(const CloudShareMetadata &metadata, const QList<CloudShareParticipant::Permission> &permissions)
{
    // The order does not matter, as these are plain comparisons; an empty `permissions` list
    // refuses every invitation.
    return metadata.containerIdentifier == QLatin1String(cloudContainerIdentifier)
        && metadata.share.recordID().recordName == QLatin1String(CloudShare::zoneWideShareRecordName)
        && metadata.share.publicPermission() == CloudShareParticipant::Permission::None
        && metadata.participantRole == CloudShareParticipant::Role::PrivateUser
        && permissions.contains(metadata.participantPermission);
}

} // namespace kivora
