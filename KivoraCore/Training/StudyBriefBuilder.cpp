/*
 * Computes a brief from a history already in memory, with no database access. Two periods are set
 * first, the week and today, both ending at the given moment; each source of learning is then
 * filtered by date and added up for them. The helpers take the period as an argument, so the same
 * code yields the weekly and the daily seconds.
 */
#include "KivoraCore/Training/StudyBrief.h"
#include "KivoraCore/Training/StudyHistory.h"
#include "KivoraCore/Training/TypingTrend.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QSet>

#include <cmath>

namespace kivora {

namespace {

/// Both ends included.
struct StudyPeriod {
    Date start;
    Date end;
    bool contains(Date date) const { return start <= date && date <= end; }
};

/// Seconds of the reading scores of `sessions` dated within `period` (a score without a
/// date counts at its session's last update), summed as a fraction.
double readingSeconds(const QList<ReadingSession> &sessions, const StudyPeriod &period)
{
    // Fractions are kept here and cut off once by the caller: two scores of 10.6 seconds make 21.2
    // and count as 21, where cutting each would give 20.
    double seconds = 0;
    for (const ReadingSession &session : sessions) {
        for (const ReadingScore &score : session.scores) {
            if (period.contains(score.date.value_or(session.updatedAt)))
                seconds += score.seconds;
        }
    }
    return seconds;
}

qint64 roundSeconds(const ReadingHistory &reading, const StudyPeriod &period)
{
    qint64 rounds = 0;
    // Rounds and completion times are matched by index, so only indexes present in both lists
    // count: 5 rounds with 4 times give 4.
    const qsizetype pairs = std::min(reading.rounds.size(), reading.completedAt.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        if (period.contains(reading.completedAt.at(i)))
            ++rounds;
    }
    // Each round counts with the same fixed length, whatever its result.
    return rounds * qint64(TypingTrend::roundSeconds);
}

QStringList finishedTitles(const QList<ReadingSession> &sessions, const StudyPeriod &period,
                           const QList<ReadingWork> &catalogue)
{
    QSet<QString> finished;
    for (const ReadingSession &session : sessions) {
        if (session.finishedAt && period.contains(*session.finishedAt))
            finished.insert(session.workID);
    }
    QStringList titles;
    for (const ReadingWork &work : catalogue) {
        // Removing the id yields true only the first time, so a work listed twice in the catalogue
        // gives one title. Finished ids that the catalogue lacks give none.
        if (finished.remove(work.id))
            titles.append(work.title);
    }
    return titles;
}

} // namespace

StudyBrief StudyBrief::build(const StudyHistory &history, const RewardRules &rules, Date now,
                             const QList<ReadingWork> &catalogue)
{
    const QTimeZone calendar = rules.familyCalendar();
    const QDate today = now.toDateTime().toTimeZone(calendar).date();
    const Date todayStart = Date::fromDateTime(today.startOfDay(calendar));
    // Today is the seventh day: on the 10th the period starts with the 4th.
    const QDateTime weekStart = today.addDays(-6).startOfDay(calendar);
    // If the start of that day cannot be formed, the period shrinks to the single instant `now`.
    const StudyPeriod period{weekStart.isValid() ? Date::fromDateTime(weekStart) : now, now};
    const StudyPeriod todayPeriod{todayStart, now};

    StudyBrief brief;
    brief.start = period.start;
    brief.end = now;
    QSet<QString> activeDays;
    // Without a ledger the loop does not run, and stars and viewing stay 0.
    for (const WalletEvent &event : history.ledger.value_or(QList<WalletEvent>())) {
        if (!period.contains(event.date))
            continue;
        if (WalletEvent::isLearningKind(event.kind)) {
            // Days are collected as a set of day texts, shared with the vocabulary answers below,
            // so a day with both counts once.
            activeDays.insert(event.day);
            brief.learningStars += event.stars;
        } else if (event.kind == WalletEvent::Kind::watch) {
            // The sign is turned: an event of -600 seconds adds 600 to the viewing time.
            brief.watched -= event.seconds;
        }
    }
    qint64 learned = 0, reviewed = 0, answerSeconds = 0, todayAnswerSeconds = 0;
    for (const StudyHistory::VocabularyAnswer &answer : history.vocabulary) {
        if (!period.contains(answer.date))
            continue;
        activeDays.insert(answer.day);
        // An answer without a stage equals neither number and adds 0 to both counts, though its
        // day and seconds still count.
        learned += answer.stage == 1;
        reviewed += answer.stage == 2;
        answerSeconds += answer.seconds;
        // The upper end was already checked by the period, so the start of today is enough.
        if (answer.date >= todayStart)
            todayAnswerSeconds += answer.seconds;
    }
    qint64 passSeconds = 0, todayPassSeconds = 0;
    for (const StudyHistory::KnowledgePass &pass : history.passes) {
        if (!period.contains(pass.date))
            continue;
        // A pass without a recorded duration adds 0 seconds.
        passSeconds += pass.seconds.value_or(0);
        if (pass.date >= todayStart)
            todayPassSeconds += pass.seconds.value_or(0);
    }
    // A session last updated before the period contributes nothing.
    QList<ReadingSession> considered;
    for (const ReadingSession &session : history.reading.readingSessions) {
        if (session.updatedAt >= period.start)
            considered.append(session);
    }
    brief.activeDays = activeDays.size();
    // Typing rounds, reading and knowledge passes add time here but no active day of their own;
    // days come only from ledger events and vocabulary answers.
    brief.learningSeconds = answerSeconds + roundSeconds(history.reading, period)
        + qint64(std::trunc(readingSeconds(considered, period))) + passSeconds;
    brief.todaySeconds = todayAnswerSeconds + roundSeconds(history.reading, todayPeriod)
        + qint64(std::trunc(readingSeconds(considered, todayPeriod))) + todayPassSeconds;
    brief.vocabularyLearned = learned;
    brief.vocabularyReviewed = reviewed;
    brief.works = finishedTitles(considered, period, catalogue);
    return brief;
}

} // namespace kivora
