#pragma once

#include "KivoraCore/Household/MacAssignment.h"

#include <QString>
#include <QUuid>

namespace kivora::test {

/// The household child `name` assigned to this computer in its first generation.
inline MacAssignment firstFamilyAssignment(const QString &name)
{
    MacAssignment assignment;
    assignment.family = QUuid::createUuid();
    assignment.child.id = QUuid::createUuid();
    assignment.child.name = name;
    assignment.child.device = QUuid::createUuid();
    assignment.child.generation = 1;
    return assignment;
}

} // namespace kivora::test
