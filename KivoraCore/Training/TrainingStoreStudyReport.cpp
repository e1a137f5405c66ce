#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/StudyHistory.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Training/TypingTrend.h"
#include "KivoraCore/Wallet/WalletLedger.h"

namespace kivora {

namespace {

StudyHistory studyHistory(Database &database)
{
    StudyHistory history;
    history.ledger = WalletLedger::events(database);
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
    return m_queue->asyncRead([now](Database &database) {
        const RewardRules rules = WalletLedger::appliedRewards(database).rules;
        const StudyHistory history = studyHistory(database);
        const QTimeZone calendar = rules.familyCalendar();
        return ParentStudyReport{StudyBrief::build(history, rules, now, ReadingCatalog::worksOrNone()),
                                 TypingTrend::days(history.reading, calendar), calendar};
    });
}

} // namespace kivora
