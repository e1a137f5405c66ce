#pragma once

#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraCore/Household/HouseholdDevice.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kivora {

/// The parents' household as assembled from the cloud, handed to the user interface;
/// never stored as such.
struct Household {
    /// The directory's id and name.
    QUuid id;
    QString name;
    /// Whether the household zone belongs to the current cloud user.
    bool owner = false;
    /// The user record name of the zone's owner.
    QString cloudOwner;
    /// The children in summary form, in list order.
    QList<HouseholdChild> children;
    /// The directory's computers in stored order.
    QList<HouseholdDevice> devices;
    /// The address of the zone-wide share, when there is one.
    std::optional<QUrl> parentLink;
    /// The user record name of the share's first participant who is not its owner.
    std::optional<QString> secondParent;
    CloudZoneID zone;
    /// One sentence per child record that could not be read; those children are left out
    /// (their records stay as they are) and the others are listed.
    QStringList problems;

    /// Where the household admin PIN lives: record "admin-<id>" in the household zone.
    PINBinding pinBinding() const;
    /// Whether `device` runs under another account than the zone's owner.
    bool isOtherAccountDevice(const HouseholdDevice &device) const;
};

} // namespace kivora
