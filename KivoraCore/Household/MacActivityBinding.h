#pragma once

#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QList>
#include <QUuid>

namespace kivora {

/// What this computer uploads and acts under: its household, its installation, its
/// activity zone and the children assigned to it (in control-zone order). Held in memory
/// only; fixed once made.
struct MacActivityBinding {
    QUuid family;
    QUuid installation;
    CloudZoneID zone;
    QList<MacAssignment> assignments;
};

} // namespace kivora
