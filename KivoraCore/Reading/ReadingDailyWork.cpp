#include "KivoraCore/Reading/ReadingCatalog.h"

#include <QSet>

#include <algorithm>

namespace kivora::ReadingCatalog {

namespace {

/// An unfinished fable the child already started, most recently updated first.
std::optional<ReadingWork> startedFable(const QList<ReadingWork> &candidates, const QList<ReadingSession> &sessions)
{
    QList<ReadingSession> newestFirst = sessions;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const ReadingSession &a, const ReadingSession &b) { return a.updatedAt > b.updatedAt; });
    for (const ReadingSession &session : newestFirst) {
        if (session.finishedAt)
            continue;
        for (const ReadingWork &work : candidates) {
            if (work.kind == ReadingKind::story && session.isConsistent(work))
                return work;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ReadingWork> dailyWork(const QList<ReadingWork> &candidates, const QList<ReadingSession> &sessions,
                                     Date now, const QTimeZone &calendar)
{
    if (std::optional<ReadingWork> fable = startedFable(candidates, sessions))
        return fable;
    const QDate today = now.toDateTime().toTimeZone(calendar).date();
    const Date todayStart = Date::fromDateTime(today.startOfDay(calendar));
    QSet<QString> finishedBefore;
    for (const ReadingSession &session : sessions) {
        if (session.finishedAt && *session.finishedAt < todayStart)
            finishedBefore.insert(session.workID);
    }
    QList<ReadingWork> remaining;
    for (const ReadingWork &work : candidates) {
        if (!finishedBefore.contains(work.id))
            remaining.append(work);
    }
    if (remaining.isEmpty())
        remaining = candidates;
    QList<ReadingKind> kinds;
    for (ReadingKind kind : ReadingKinds::all) {
        if (std::any_of(remaining.begin(), remaining.end(), [kind](const ReadingWork &work) { return work.kind == kind; }))
            kinds.append(kind);
    }
    if (kinds.isEmpty())
        return std::nullopt;
    // Consecutive calendar days have consecutive Julian day numbers.
    const qint64 day = today.isValid() ? today.toJulianDay() : 1;
    const qint64 kindCount = kinds.size();
    const ReadingKind kindOfDay = kinds.at(day % kindCount);
    QList<ReadingWork> works;
    for (const ReadingWork &work : remaining) {
        if (work.kind == kindOfDay)
            works.append(work);
    }
    return works.at((day / kindCount) % works.size());
}

} // namespace kivora::ReadingCatalog
