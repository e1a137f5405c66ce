#pragma once

#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QList>
#include <QStringList>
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
    /// One sentence per child whose offered backup was refused; the child is listed, waiting
    /// for a confirmed backup.
    QStringList problems{};
};

} // namespace kivora
