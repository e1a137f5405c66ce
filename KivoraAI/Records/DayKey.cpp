#include "KivoraAI/Records/DayKey.h"

#include <QTimeZone>

namespace kivora {

QString dayKey(Date date)
{
    // The zone is read at each call, so a change of the system's zone applies at once.
    return dayKey(date, QTimeZone::systemTimeZone());
}

QString dayKey(Date date, const QTimeZone &zone)
{
    const QDate day = date.toDateTime().toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

} // namespace kivora
