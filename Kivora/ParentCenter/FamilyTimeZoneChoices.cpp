/*
 * Builds the chooser's rows from the time zone database. The offered zones are filtered and titled
 * on the first call and kept in a static list; rows() works on a copy, adds the stored zone if it
 * is missing, sorts, and turns the result into maps. title() serves that list as well as callers
 * with a single zone.
 */
#include "Kivora/ParentCenter/FamilyTimeZoneChoices.h"

#include "KivoraCore/Foundation/ChineseDateFormat.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <algorithm>

namespace kivora::FamilyTimeZoneChoices {

namespace {

struct ZoneRow {
    int offsetSeconds = 0;
    QString id;
    QString title;
};

/// Identifiers a parent would pick: regions with a place ("Europe/Berlin") and UTC; the
/// database's fixed-offset and legacy aliases ("Etc/GMT+5", "PRC") are left out.
bool isOfferedZone(const QByteArray &id)
{
    return id == "UTC" || (id.contains('/') && !id.startsWith("Etc/") && !id.startsWith("SystemV/"));
}

ZoneRow rowOf(const QString &zone, const QDateTime &now)
{
    // An id the database does not know gets offset 0, so it sorts among the zones at UTC.
    const QTimeZone timeZone(zone.toUtf8());
    return {timeZone.isValid() ? timeZone.offsetFromUtc(now) : 0, zone, title(zone)};
}

} // namespace

QString title(const QString &zone)
{
    const QTimeZone timeZone(zone.toUtf8());
    if (!timeZone.isValid())
        return zone;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString offset = timeZone.displayName(now, QTimeZone::OffsetName, chineseLocale());
    const QString name = timeZone.displayName(QTimeZone::GenericTime, QTimeZone::LongName, chineseLocale());
    // The offset leads and the id closes; the name between them is left out when it would repeat
    // either one.
    QStringList parts{offset.isEmpty() ? QStringLiteral("UTC") : offset};
    if (!name.isEmpty() && name != offset && name != zone)
        parts.append(name);
    parts.append(zone);
    return parts.join(QStringLiteral(" · "));
}

namespace {

/// The database's offered zones with their titles, read once per run (several hundred
/// zones, each named through the locale data).
const QList<ZoneRow> &offeredZones()
{
    static const QList<ZoneRow> zones = [] {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<ZoneRow> list;
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
            if (isOfferedZone(id))
                list.append(rowOf(QString::fromUtf8(id), now));
        }
        return list;
    }();
    return zones;
}

} // namespace

QVariantList rows(const QString &current)
{
    // A copy, because adding and sorting must leave the static list unchanged for the next call.
    QList<ZoneRow> zones = offeredZones();
    const bool hasCurrent = std::any_of(zones.cbegin(), zones.cend(), [&](const ZoneRow &zone) { return zone.id == current; });
    if (!hasCurrent && !current.isEmpty())
        zones.append(rowOf(current, QDateTime::currentDateTimeUtc()));
    // The id breaks ties: Asia/Shanghai and Asia/Singapore both lie 28800 seconds ahead, and
    // Shanghai comes first.
    std::sort(zones.begin(), zones.end(), [](const ZoneRow &left, const ZoneRow &right) {
        return std::tie(left.offsetSeconds, left.id) < std::tie(right.offsetSeconds, right.id);
    });
    QVariantList list;
    for (const ZoneRow &zone : std::as_const(zones))
        list.append(QVariantMap{{QStringLiteral("id"), zone.id}, {QStringLiteral("title"), zone.title}});
    return list;
}

} // namespace kivora::FamilyTimeZoneChoices
