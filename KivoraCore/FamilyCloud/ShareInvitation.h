#pragma once

#include "KivoraPlatform/Cloud/CloudShareMetadata.h"

#include <QList>

namespace kivora {

/// Whether an invitation has the form every family invitation of this program has: our
/// container, a zone-wide share without public access, and the invitee a private user with
/// one of `permissions`. The zone and the owner are for the caller to check.
bool hasInvitationForm(const CloudShareMetadata &metadata, const QList<CloudShareParticipant::Permission> &permissions);

} // namespace kivora
