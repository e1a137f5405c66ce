#pragma once

#include <QHashFunctions>
#include <QString>

#include <utility>

namespace kivora {

/// Names one record zone of the family cloud: the zone's name and its owner's user record
/// name. The caller's own zones carry the placeholder `currentUserDefaultName` as owner.
///
/// It has constructors (it is no aggregate) so that a braced temporary, `{name, owner}`,
/// may stand inside a co_await expression: g++ 12 destroys a braced aggregate there twice.
struct CloudZoneID {
    static constexpr const char *currentUserDefaultName = "__defaultOwner__";

    CloudZoneID() = default;
    CloudZoneID(QString zoneName, QString ownerName = QString::fromLatin1(currentUserDefaultName))
        : zoneName(std::move(zoneName)), ownerName(std::move(ownerName))
    {
    }

    QString zoneName;
    QString ownerName = QString::fromLatin1(currentUserDefaultName);

    /// Whether the zone belongs to the caller's own account (its private database).
    bool isOwnedByCurrentUser() const { return ownerName == QLatin1String(currentUserDefaultName); }

    bool operator==(const CloudZoneID &) const = default;
};

inline size_t qHash(const CloudZoneID &zone, size_t seed = 0)
{
    return qHashMulti(seed, zone.zoneName, zone.ownerName);
}

} // namespace kivora
