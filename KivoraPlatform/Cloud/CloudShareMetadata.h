#pragma once

#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QString>
#include <QUrl>

namespace kivora {

/// What a share URL tells the account that opens it: the share, its zone (owner name
/// written as the owner's user record name), the owner, and the caller's own place on it.
struct CloudShareMetadata {
    QString containerIdentifier;
    QUrl url;
    CloudShare share;
    CloudZoneID zoneID;
    QString ownerUserRecordName;
    CloudShareParticipant::Role participantRole = CloudShareParticipant::Role::Unknown;
    CloudShareParticipant::Permission participantPermission = CloudShareParticipant::Permission::Unknown;
    CloudShareParticipant::AcceptanceStatus participantStatus = CloudShareParticipant::AcceptanceStatus::Unknown;
};

} // namespace kivora
