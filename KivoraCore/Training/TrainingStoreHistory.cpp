/*
 * Collects one database's training records into a TrainingHistory and merges such a history back
 * in. Export runs inside a read call and leaves out the wallet report unless the caller asks for
 * it. Import runs inside a single write call and takes the wallet report before the awards,
 * because its presence decides whether awards still have to be granted through the ledger. Rounds
 * and their completion times travel as two lists matched by index, so restore refuses lists of
 * different length before it touches the database.
 */
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Training/ReadingSeals.h"
#include "KivoraCore/Vocabulary/VocabularyStore.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <QJsonArray>

namespace kivora {

namespace {

// Fills completedAt in step with the returned list: entry i of both comes from the same row. The
// two appends must stay together, since the import pairs them by index alone.
QList<RoundResult> storedRounds(Database &database, QList<Date> &completedAt)
{
    QList<RoundResult> rounds;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM rounds ORDER BY rowid"))) {
        const QUuid id = QUuid::fromString(row.text("id"));
        // QUuid::fromString gives a null id for text it cannot parse, so one malformed id stops
        // the whole export.
        if (id.isNull())
            throw PairingFailure(QStringLiteral("训练记录标识无效。"));
        rounds.append({id, row.integer("level"), row.integer("correct"), row.integer("attempts"), row.boolean("eligible")});
        completedAt.append(row.date("completedAt"));
    }
    return rounds;
}

/// The history's viewing pause wins over the stored one only when it is newer.
void importViewingPause(const ViewingPauseEdit &pause, Database &database)
{
    AppliedRewards stored =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    const std::optional<qint64> storedRevision = stored.rules.pauseRevision;
    // A tie keeps the stored pause: against stored revision 4, an incoming 4 is ignored and a 5 is
    // taken. With no stored revision, the incoming one must be above 0.
    const bool newer = storedRevision ? *storedRevision < pause.revision : pause.revision > 0;
    if (!newer)
        return;
    // Only the two pause fields change; the other applied rewards are written back as they were
    // read.
    stored.rules.paused = pause.paused;
    stored.rules.pauseRevision = pause.revision;
    RewardState::write(stored, RewardState::Key::policy, database);
}

void importWallet(const RewardReport &report, Database &database)
{
    for (const WalletEvent &event : report.events)
        WalletLedger::append(event, database);
    if (report.viewingPause)
        importViewingPause(*report.viewingPause, database);
    for (const GiftOrder &order : report.orders)
        WalletLedger::saveGiftOrder(order, database);
    if (report.catalog)
        RewardState::writeCatalog(*report.catalog, RewardState::Key::catalog, database);
    if (report.cloudCatalog)
        RewardState::writeCatalog(*report.cloudCatalog, RewardState::Key::restoredCatalogBase, database);
    if (report.wish)
        RewardState::write(*report.wish, RewardState::Key::wish, database);
}

void importKnowledgePasses(const QList<KnowledgePass> &passes, bool grantAwards, Database &database)
{
    for (const KnowledgePass &pass : passes) {
        // OR IGNORE keeps an existing row that clashes on a unique key. The values follow the
        // table's column order, with seconds last, which differs from the field order
        // knowledgePasses fills.
        database.execute(QStringLiteral("INSERT OR IGNORE INTO knowledgePass VALUES (?,?,?,?)"),
                         {pass.lessonID, pass.date, pass.stars, pass.seconds});
        // Reached also when the insert was ignored. The event id comes from the lesson alone, so a
        // repeated restore asks for the grant under the same id.
        if (grantAwards)
            WalletLedger::grantLearningReward(WalletEventID::lessonPass(pass.lessonID), WalletEvent::Kind::lesson,
                                              pass.stars, pass.date, std::nullopt, database);
    }
}

void importTypingAwards(const QList<TypingAward> &awards, bool grantAwards, Database &database)
{
    for (const TypingAward &award : awards) {
        database.execute(QStringLiteral("INSERT OR IGNORE INTO typingAwards VALUES (?,?,?,?)"),
                         {award.id, award.date, award.stars, award.passage});
        if (!grantAwards)
            continue;
        // A reading section's award id names its passage and a colon; a typing round's is its UUID.
        const bool readingSection = award.id.contains(u':');
        // settleReadingSection builds its ids as a session UUID, a colon and a segment index, for
        // example one ending in ":2"; such an id gets the segment prefix, one without a colon the
        // round prefix.
        const QString ledgerID = readingSection ? WalletEventID::typingSegmentPrefix + award.id
                                                : WalletEventID::typingRoundPrefix + award.id;
        WalletLedger::grantLearningReward(ledgerID, readingSection ? WalletEvent::Kind::reading : WalletEvent::Kind::typing,
                                          award.stars, award.date, std::nullopt, database);
    }
}

} // namespace

TrainingHistory TrainingStore::history(bool includingWallet)
{
    return read([includingWallet](Database &database) { return historyRows(database, includingWallet); });
}

void TrainingStore::restore(const TrainingHistory &history)
{
    if (history.rounds.size() != history.completedAt.size())
        throw PairingFailure(QStringLiteral("训练记录缺少完成时间。"));
    write([&history](Database &database) { importHistoryRows(history, database); });
}

TrainingHistory TrainingStore::historyRows(Database &database, bool includingWallet)
{
    TrainingHistory history;
    history.tutorial = database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM tutorial)"));
    history.rounds = storedRounds(database, history.completedAt);
    if (includingWallet)
        history.rewardReport = WalletLedger::redemptionState(database);
    history.vocabulary = VocabularyStore::readHistory(database);
    history.knowledgePasses = knowledgePasses(database);
    history.awards = typingAwards(database);
    history.readingSessions = readingSessions(database);
    history.readingOverride = ReadingSeals::isReadingOpen(database);
    return history;
}

// Absent optional lists count as empty. A false or absent flag leaves the database's own state
// alone, so a restore can open reading or mark the tutorial but undoes neither.
void TrainingStore::importHistoryRows(const TrainingHistory &history, Database &database)
{
    if (history.vocabulary)
        importVocabularyRounds(*history.vocabulary, database);
    if (history.rewardReport)
        importWallet(*history.rewardReport, database);
    // With the wallet report the ledger already holds every award; without it they are granted anew.
    const bool grantAwards = !history.rewardReport;
    importKnowledgePasses(history.knowledgePasses.value_or(QList<KnowledgePass>()), grantAwards, database);
    importTypingAwards(history.awards.value_or(QList<TypingAward>()), grantAwards, database);
    if (history.readingOverride.value_or(false))
        ReadingSeals::openReading(database);
    // Uses the upsert rather than saveReadingSession, so a restored result is not settled here;
    // its award comes from the awards list.
    for (const ReadingSession &session : history.readingSessions.value_or(QList<ReadingSession>()))
        upsertReadingSession(session, database);
    if (history.tutorial)
        database.execute(QStringLiteral("INSERT OR IGNORE INTO tutorial VALUES (1)"));
    for (qsizetype index = 0; index < history.rounds.size(); ++index)
        recordRound(history.rounds[index], history.completedAt[index], database);
}

// lessonID breaks ties between passes of the same date, which keeps the order repeatable. An
// untimed pass keeps its seconds as an empty optional.
QList<KnowledgePass> TrainingStore::knowledgePasses(Database &database)
{
    QList<KnowledgePass> passes;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM knowledgePass ORDER BY date, lessonID"))) {
        passes.append({row.text("lessonID"), row.get<std::optional<qint64>>("seconds"), row.date("date"),
                       row.integer("stars")});
    }
    return passes;
}

} // namespace kivora
