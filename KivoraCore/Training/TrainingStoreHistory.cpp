#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <QJsonArray>

namespace kivora {

namespace {

QList<RoundResult> storedRounds(Database &database, QList<Date> &completedAt)
{
    QList<RoundResult> rounds;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM rounds ORDER BY rowid"))) {
        const QUuid id = QUuid::fromString(row.text("id"));
        if (id.isNull())
            throw PairingFailure(QStringLiteral("训练记录标识无效。"));
        rounds.append({id, row.integer("level"), row.integer("correct"), row.integer("attempts"), row.boolean("eligible")});
        completedAt.append(row.date("completedAt"));
    }
    return rounds;
}

/// Reading sessions newest first, ties in id order; one row that does not decode fails them all.
QList<HistoryReadingSession> storedReadingSessions(Database &database)
{
    QList<HistoryReadingSession> sessions;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT data FROM readingSessions ORDER BY modified DESC, id")))
        sessions.append(HistoryReadingSession::fromJson(Json::parse(row.blob(0))));
    return sessions;
}

/// Stores `session` unless a copy changed later is already stored.
void upsertHistoryReadingSession(const HistoryReadingSession &session, Database &database)
{
    database.execute(QStringLiteral("INSERT INTO readingSessions (id,modified,data) VALUES (?,?,?)\n"
                                    "ON CONFLICT(id) DO UPDATE SET modified=excluded.modified, data=excluded.data\n"
                                    "WHERE excluded.modified >= readingSessions.modified"),
                     {WalletEventID::uuidText(session.id), session.updatedAt.unixSeconds(),
                      Json::serialize(session.json)});
}

QJsonArray storedJsonArray(const Row &row, const QString &column)
{
    const QJsonValue value = Json::parse(row.text(column).toUtf8());
    if (!value.isArray())
        throw DecodingError(column, QStringLiteral("Expected an array."));
    return value.toArray();
}

QStringList storedTextList(const Row &row, const QString &column)
{
    return Json::decode<QStringList>(storedJsonArray(row, column), JsonPath().key(column));
}

QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(Json::serialize(value));
}

VocabularyRows storedVocabulary(Database &database)
{
    VocabularyRows vocabulary;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM vocabularyRound ORDER BY rowid"))) {
        vocabulary.rounds.append({row.text("id"), row.integer("sequence"), row.integer("grade"),
                                  storedTextList(row, QStringLiteral("cards")),
                                  storedJsonArray(row, QStringLiteral("questions")), row.integer("cardsSeen"),
                                  storedTextList(row, QStringLiteral("hints"))});
    }
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM vocabularyAttempt ORDER BY rowid"))) {
        vocabulary.attempts.append({row.text("roundID"), row.text("wordID"), row.date("date"), row.text("day"),
                                    row.text("response"), row.boolean("correct"),
                                    row.get<std::optional<qint64>>("stage"), row.boolean("counted"),
                                    row.integer("stars"), row.integer("seconds")});
    }
    return vocabulary;
}

/// A stored round keeps the larger number of cards seen and the union of both sets of hints;
/// the imported round gives everything else.
VocabularyRoundRow mergedVocabularyRound(const VocabularyRoundRow &imported, Database &database)
{
    const std::optional<Row> stored =
        database.fetchOne(QStringLiteral("SELECT cardsSeen, hints FROM vocabularyRound WHERE id=?"), {imported.id});
    if (!stored)
        return imported;
    VocabularyRoundRow merged = imported;
    merged.cardsSeen = std::max(imported.cardsSeen, stored->integer("cardsSeen"));
    for (const QString &hint : storedTextList(*stored, QStringLiteral("hints"))) {
        if (!merged.hints.contains(hint))
            merged.hints.append(hint);
    }
    return merged;
}

void importVocabulary(const VocabularyRows &vocabulary, Database &database)
{
    for (const VocabularyRoundRow &imported : vocabulary.rounds) {
        const VocabularyRoundRow round = mergedVocabularyRound(imported, database);
        database.execute(QStringLiteral("INSERT INTO vocabularyRound VALUES (?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
                                        "sequence=excluded.sequence, grade=excluded.grade, cards=excluded.cards, "
                                        "questions=excluded.questions, cardsSeen=excluded.cardsSeen, hints=excluded.hints"),
                         {round.id, round.sequence, round.grade, jsonText(Json::encode(round.cards)),
                          jsonText(round.questions), round.cardsSeen, jsonText(Json::encode(round.hints))});
    }
    // A second answer of a word in one round, or a second answer of one stage, is skipped.
    for (const VocabularyAttemptRow &attempt : vocabulary.attempts) {
        database.execute(QStringLiteral("INSERT OR IGNORE INTO vocabularyAttempt VALUES (?,?,?,?,?,?,?,?,?,?)"),
                         {attempt.roundID, attempt.wordID, attempt.date, attempt.day, attempt.response, attempt.correct,
                          attempt.stage, attempt.counted, attempt.stars, attempt.seconds});
    }
}

/// The history's viewing pause wins over the stored one only when it is newer.
void importViewingPause(const ViewingPauseEdit &pause, Database &database)
{
    AppliedRewards stored =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    const std::optional<qint64> storedRevision = stored.rules.pauseRevision;
    const bool newer = storedRevision ? *storedRevision < pause.revision : pause.revision > 0;
    if (!newer)
        return;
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
        database.execute(QStringLiteral("INSERT OR IGNORE INTO knowledgePass VALUES (?,?,?,?)"),
                         {pass.lessonID, pass.date, pass.stars, pass.seconds});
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
    history.vocabulary = storedVocabulary(database);
    history.knowledgePasses = knowledgePasses(database);
    history.awards = typingAwards(database);
    history.readingSessions = storedReadingSessions(database);
    history.readingOverride = database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM readingAccess)"));
    return history;
}

void TrainingStore::importHistoryRows(const TrainingHistory &history, Database &database)
{
    if (history.vocabulary)
        importVocabulary(*history.vocabulary, database);
    if (history.rewardReport)
        importWallet(*history.rewardReport, database);
    // With the wallet report the ledger already holds every award; without it they are granted anew.
    const bool grantAwards = !history.rewardReport;
    importKnowledgePasses(history.knowledgePasses.value_or(QList<KnowledgePass>()), grantAwards, database);
    importTypingAwards(history.awards.value_or(QList<TypingAward>()), grantAwards, database);
    if (history.readingOverride.value_or(false))
        database.execute(QStringLiteral("INSERT OR IGNORE INTO readingAccess VALUES (1)"));
    for (const HistoryReadingSession &session : history.readingSessions.value_or(QList<HistoryReadingSession>()))
        upsertHistoryReadingSession(session, database);
    if (history.tutorial)
        database.execute(QStringLiteral("INSERT OR IGNORE INTO tutorial VALUES (1)"));
    for (qsizetype index = 0; index < history.rounds.size(); ++index)
        recordRound(history.rounds[index], history.completedAt[index], database);
}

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
