#include "Kivora/RewardPlayer/ViewingBoundary.h"

#include <QDateTime>

namespace kivora {

Date viewingBoundary(const RewardRules &rules, Date wall)
{
    const QTimeZone zone = rules.familyCalendar();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(wall.unixSeconds() * 1000), zone);
    const QDate day = local.date();
    const Date dayEnd = Date::fromDateTime(QDateTime(day.addDays(1), QTime(0, 0), zone));
    if (rules.opens == rules.closes)
        return dayEnd;
    // A closing time that does not exist that day (a clock moved forward) is the next time that does.
    const Date closing = Date::fromDateTime(QDateTime(day, QTime(int(rules.closes / 60), int(rules.closes % 60)), zone));
    return closing > wall && closing < dayEnd ? closing : dayEnd;
}

} // namespace kivora
