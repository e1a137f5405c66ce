/*
 * Builds the parent's study report inside one queued read. The applied reward rules are fetched
 * first, because they decide which family day it is and therefore which ledger events are
 * collected. The brief and the typing trend are then computed from that one history.
 */
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/StudyHistory.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Training/TypingTrend.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <QDate>

namespace kivora {

namespace {

/// The family days the week's report can take ledger events from: its seven days and two on
/// either side, for an event whose day the rules of its time cut in another zone.
constexpr int reportDaysBefore = 8;
constexpr int marginDays = 2;

StudyHistory studyHistory(Database &database, const RewardRules &rules, Date now)
{
    StudyHistory history;
    const QDate today = QDate::fromString(rules.familyDay(now), Qt::ISODate);
    // Counted from the family's today, not the device's: for 2024-05-20 the bounds are 2024-05-10
    // (8 + 2 days back) and 2024-05-22.
    history.ledger = WalletLedger::eventsOfDays(database,
                                                today.addDays(-reportDaysBefore - marginDays).toString(Qt::ISODate),
                                                today.addDays(marginDays).toString(Qt::ISODate));
    // Attempts and passes are read without a day limit, unlike the ledger events; a null stage
    // stays empty.
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT date,day,stage,seconds FROM vocabularyAttempt"))) {
        history.vocabulary.append(
            {row.date("date"), row.text("day"), row.get<std::optional<qint64>>("stage"), row.integer("seconds")});
    }
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT date,seconds FROM knowledgePass")))
        history.passes.append({row.date("date"), row.get<std::optional<qint64>>("seconds")});
    history.reading = TrainingStore::readingHistory(database);
    return history;
}

} // namespace

QFuture<ParentStudyReport> TrainingStore::parentStudyReport(Date now)
{
    // The time is captured by value, since the read may run after this method has returned.
    return m_queue->asyncRead([now](Database &database) {
        const RewardRules rules = WalletLedger::appliedRewards(database).rules;
        const StudyHistory history = studyHistory(database, rules, now);
        const QTimeZone calendar = rules.familyCalendar();
        return ParentStudyReport{StudyBrief::build(history, rules, now, ReadingCatalog::worksOrNone()),
                                 TypingTrend::days(history.reading, calendar), calendar};
    });
}

} // namespace kivora
