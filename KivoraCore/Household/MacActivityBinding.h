#pragma once

#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/Household/UnreadableAssignment.h"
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
    /// One sentence per child whose offered backup was refused (the child is listed, waiting
    /// for a confirmed backup), and one for each unreadable record the first time it is read.
    QStringList problems{};
    /// The assigned-child records that do not decode (see UnreadableAssignment).
    QList<UnreadableAssignment> unreadable{};

    /// The children of `unreadable`: kept as they are, neither assigned nor withdrawn.
    QList<QUuid> unreadableChildren() const
    {
        QList<QUuid> children;
        for (const UnreadableAssignment &record : unreadable) {
            if (record.child)
                children.append(*record.child);
        }
        return children;
    }
};

} // namespace kivora
