#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kivora {

/// The two zones of the older single-child family: what the parents control and what the
/// child's computer reports. The raw value is the zone's name.
enum class FamilyZone { control, activity };

namespace FamilyZones {

inline constexpr std::array<FamilyZone, 2> allCases{FamilyZone::control, FamilyZone::activity};

inline QString rawValue(FamilyZone zone)
{
    return zone == FamilyZone::control ? QStringLiteral("FamilyControl") : QStringLiteral("ChildActivity");
}

/// The zone named exactly `raw` (letter case counts), or none.
inline std::optional<FamilyZone> fromRawValue(const QString &raw)
{
    for (FamilyZone zone : allCases) {
        if (rawValue(zone) == raw)
            return zone;
    }
    return std::nullopt;
}

/// The zone's name as the invitation's title shows it.
inline QString title(FamilyZone zone)
{
    return zone == FamilyZone::control ? QStringLiteral("家长控制区") : QStringLiteral("孩子活动区");
}

} // namespace FamilyZones

} // namespace kivora
