/*
 * Sums typing rounds and reading scores into one total per calendar day, then keeps the latest
 * days.
 */
#include "KivoraCore/Training/TypingTrend.h"

#include <map>

namespace kivora::TypingTrend {

namespace {

Date startOfDay(Date date, const QTimeZone &calendar)
{
    // With a UTC+8 calendar, 23:30 UTC on 1 May is 07:30 on 2 May, so it counts towards 2 May.
    return Date::fromDateTime(date.toDateTime().toTimeZone(calendar).date().startOfDay(calendar));
}

} // namespace

QList<TypingDay> days(const ReadingHistory &history, const QTimeZone &calendar)
{
    // The ordered map yields the days oldest first, which the final cut relies on.
    std::map<Date, TypingDay> totals;
    const auto add = [&](Date when, qint64 correct, qint64 attempts, double seconds) {
        const Date day = startOfDay(when, calendar);
        TypingDay &total = totals.try_emplace(day, TypingDay{day, 0, 0, 0}).first->second;
        total.correct += correct;
        total.attempts += attempts;
        total.seconds += seconds;
    };
    // Rounds and completion times match by index; surplus entries of the longer list are ignored.
    const qsizetype pairs = std::min(history.rounds.size(), history.completedAt.size());
    for (qsizetype i = 0; i < pairs; ++i)
        add(history.completedAt.at(i), history.rounds.at(i).correct, history.rounds.at(i).attempts, roundSeconds);
    for (const ReadingSession &session : history.readingSessions) {
        for (const ReadingScore &score : session.scores)
            add(score.date.value_or(session.updatedAt), score.correct, score.attempts, score.seconds);
    }
    QList<TypingDay> result;
    for (const auto &[day, total] : totals)
        result.append(total);
    // With 35 days, mid(5) drops the five oldest.
    return result.size() > daysKept ? result.mid(result.size() - daysKept) : result;
}

} // namespace kivora::TypingTrend
