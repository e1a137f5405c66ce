/*
 * Stores rounds and answers in the database, decides which answers count and pays a reward for
 * each full batch of counted answers. A round starts in `startOrResume`, changes through
 * `changeRound` and `noteLookup`, and moves forward through `answer`, each working on the latest
 * round of the grade. Word progress is not stored but replayed from the attempts. Each attempt
 * written here is also sealed, and an answer counts towards a batch only if its seal still vouches
 * for it.
 */
#include "KivoraCore/Vocabulary/VocabularyStore.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Puzzles/PuzzleRandom.h"
#include "KivoraCore/Training/ClockSample.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QUuid>

KIVORA_LOGGING_CATEGORY(lcVocabularyStore, "VocabularyStore")

namespace kivora::VocabularyStore {

namespace {

// Changing this number shifts batch borders: batch numbers come from dividing the running count by
// it, and those numbers are part of the reward ids.
constexpr qint64 answersPerBatch = 5;
constexpr qint64 wordsPerRound = 10;
// This limits only the first helping of review words; more may follow when there are not enough
// new ones.
constexpr qint64 reviewWordsFirst = 4;
// Measured in QString characters after trimming, so outer spaces do not use up the limit.
constexpr qint64 longestResponse = 120;
constexpr qint64 longestAnswerSeconds = 180;
constexpr double secondsPerDay = 86400;

// Earnings of these kinds share the daily `learningCap`, so a reward for typing or reading also
// reduces what vocabulary can still earn that day.
constexpr WalletEvent::Kind ticketLearningKinds[] = {
    WalletEvent::Kind::typing,     WalletEvent::Kind::reading,         WalletEvent::Kind::lesson,
    WalletEvent::Kind::vocabulary, WalletEvent::Kind::historicalPaper, WalletEvent::Kind::historicalCorrection};

QString jsonColumn(const QJsonValue &value)
{
    return QString::fromUtf8(Json::serialize(value));
}

template <class T>
T fromJsonColumn(const QString &text)
{
    return Json::decode<T>(Json::parse(text.toUtf8()));
}

VocabularyRound roundFromRow(const Row &row)
{
    return {row.text("id"),
            row.integer("sequence"),
            row.integer("grade"),
            fromJsonColumn<QStringList>(row.text("cards")),
            fromJsonColumn<QList<VocabularyQuestion>>(row.text("questions")),
            row.integer("cardsSeen"),
            fromJsonColumn<QStringList>(row.text("hints"))};
}

VocabularyAttempt attemptFromRow(const Row &row)
{
    return {row.text("roundID"),         row.text("wordID"),  row.date("date"),
            row.text("day"),             row.text("response"), row.boolean("correct"),
            row.get<std::optional<qint64>>("stage"), row.boolean("counted"), row.integer("stars"),
            row.integer("seconds")};
}

// The order serves two statements: the columns of the INSERT and the numbered parameters of the
// UPDATE. Moving one value here means changing both.
StatementArguments roundArguments(const VocabularyRound &round)
{
    return {round.id,
            round.sequence,
            round.grade,
            jsonColumn(Json::encode(round.cards)),
            jsonColumn(Json::encode(round.questions)),
            round.cardsSeen,
            jsonColumn(Json::encode(round.hints))};
}

void insertRound(Database &database, const VocabularyRound &round)
{
    database.execute(QStringLiteral("INSERT INTO vocabularyRound (id,sequence,grade,cards,questions,cardsSeen,hints) "
                                    "VALUES (?,?,?,?,?,?,?)"),
                     roundArguments(round));
}

void saveRound(Database &database, const VocabularyRound &round)
{
    // Numbered parameters let ?1 serve both as the new id and in the WHERE clause, so the same
    // seven arguments suffice. If no row has this id, nothing is written.
    database.execute(QStringLiteral("UPDATE vocabularyRound SET id=?1,sequence=?2,grade=?3,cards=?4,questions=?5,"
                                    "cardsSeen=?6,hints=?7 WHERE id=?1"),
                     roundArguments(round));
}

// %1 takes either nothing, as in `answer`, or "OR IGNORE", as in `importHistory`, where an attempt
// that is already stored must not stop the rest. The columns are in the order of
// `attemptArguments`.
const QString insertAttemptSql = QStringLiteral(
    "INSERT %1 INTO vocabularyAttempt (roundID,wordID,date,day,response,correct,stage,counted,stars,seconds) "
    "VALUES (?,?,?,?,?,?,?,?,?,?)");

/// Runs `read(row)` for each row of `sql`; a row that does not read (a date stored as a
/// number, say, written outside the program) is skipped with a warning, so that the rest
/// keeps working.
template <class Read>
void forEachReadableRow(Database &database, const QString &sql, const StatementArguments &arguments, Read &&read)
{
    // Only `DatabaseError` is caught, and only around `read`: a failing query or another kind of
    // exception still reaches the caller.
    for (const Row &row : database.fetchAll(sql, arguments)) {
        try {
            read(row);
        } catch (const DatabaseError &error) {
            qCWarning(lcVocabularyStore).noquote()
                << "A vocabulary answer that does not read was skipped:" << error.what();
        }
    }
}

/// The seal of an attempt covers what decides its payment, under its round and word.
QString attemptSealID(const VocabularyAttempt &attempt)
{
    return attempt.roundID + u'\n' + attempt.wordID;
}

// Fields are joined by bars in a fixed order. A correct, counted answer of stage 2 with 5 stars
// gives the day followed by "|1|2|1|5"; without a stage a "-" stands in its place. The same text
// must be rebuilt from the stored row, so a change of order or format would affect seals already
// written.
QByteArray attemptSealBytes(const VocabularyAttempt &attempt)
{
    return (attempt.day + u'|' + QString::number(attempt.correct) + u'|'
            + (attempt.stage ? QString::number(*attempt.stage) : QStringLiteral("-")) + u'|'
            + QString::number(attempt.counted) + u'|' + QString::number(attempt.stars))
        .toUtf8();
}

StatementArguments attemptArguments(const VocabularyAttempt &attempt)
{
    return {attempt.roundID,  attempt.wordID,  attempt.date,    attempt.day,   attempt.response,
            attempt.correct,  attempt.stage,   attempt.counted, attempt.stars, attempt.seconds};
}

std::optional<VocabularyRound> storedRound(Database &database, const QString &id)
{
    const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT * FROM vocabularyRound WHERE id=?"), {id});
    return row ? std::optional(roundFromRow(*row)) : std::nullopt;
}

/// The round's words: up to four review words, then new words, then more review words.
QList<VocabularyWord> roundWords(QList<VocabularyWord> review, QList<VocabularyWord> fresh)
{
    PuzzleRandom::shuffle(review);
    PuzzleRandom::shuffle(fresh);
    const qsizetype reviewFirst = std::min<qsizetype>(reviewWordsFirst, review.size());
    QList<VocabularyWord> chosen = review.mid(0, reviewFirst);
    chosen += fresh.mid(0, wordsPerRound - reviewFirst);
    // This may exceed the limit: 12 review and 2 new words make 4 + 2 + 8 = 14, which the next
    // line cuts to 10.
    chosen += review.mid(reviewFirst);
    return chosen.mid(0, wordsPerRound);
}

VocabularyRound makeRound(Database &database, qint64 grade, const QList<VocabularyWord> &chosen,
                          const VocabularyProgressMap &progress, const QHash<QString, VocabularyWord> &catalog)
{
    VocabularyRound round;
    // MAX over an empty table is NULL, read as an empty optional, so the first round gets sequence
    // 1. The maximum spans all grades.
    round.sequence =
        database.fetchScalar<std::optional<qint64>>(QStringLiteral("SELECT MAX(sequence) FROM vocabularyRound"))
            .value_or(0)
        + 1;
    round.id = uuidText(QUuid::createUuid());
    round.grade = grade;
    for (const VocabularyWord &word : chosen) {
        // Words already learned get a question but no card. If every chosen word is learned,
        // `cards` stays empty and `allCardsSeen` is true from the start.
        if (!progress.value(word.id()).learned)
            round.cards.append(word.id());
    }
    PuzzleRandom::shuffle(round.cards);
    QList<VocabularyWord> quizOrder = chosen;
    // The quiz order is drawn apart from the card order, so the questions do not simply repeat the
    // sequence just studied.
    PuzzleRandom::shuffle(quizOrder);
    for (const VocabularyWord &word : quizOrder)
        round.questions.append(VocabularyQuestion::make(word, std::nullopt, catalog));
    return round;
}

// Accepts only the grade's newest round. A request that still names an older round gets `failure`
// as its message instead of changing a round that has been replaced.
VocabularySession latestSession(Database &database, qint64 grade, const QString &roundID, const QString &failure)
{
    const std::optional<VocabularyRound> latest = latestRound(database, grade);
    if (!latest || latest->id != roundID)
        throw PairingFailure(failure);
    return session(database, *latest);
}

/// Whether a correct answer at `date` is the word's own work worth a stage.
bool isIndependent(const VocabularyProgress &progress, const VocabularyRound &round, const QString &wordID,
                   const QString &day, Date date)
{
    // A stage needs an answer without a hint, on a later day than `lastDay`, for a word not yet
    // mastered. A learned word must also have been learned at least 86400 seconds ago: 80000
    // seconds is too early even if the day has changed. `learned` is dereferenced only after the
    // test that it is set.
    return !round.hints.contains(wordID) && !progress.mastered && progress.lastDay < day
        && (!progress.learned || date.secondsSince(*progress.learned) >= secondsPerDay);
}

/// Decides `counted` and `stars` of an independent answer and pays a completed batch.
void countAnswer(Database &database, const AppliedRewards &applied, const QString &day, Date date,
                 VocabularyAttempt &attempt)
{
    // Any message from `rewardOffer` means that no ticket can be earned now. The answer then stays
    // uncounted, so it does not use up a place in a batch, although its stage is kept.
    if (rewardOffer(database, applied.rules, day).rewardMessage)
        return;
    const Date now = Date::now();
    const QString today = applied.rules.familyDay(now);
    // The offer was checked for the answer's day. When the clock now gives another day, that one
    // must not be frozen either.
    if (today != day && ClockSample::isRewardDayFrozen(today, database))
        return;
    attempt.counted = true;
    // The current attempt is not in the table yet, hence the + 1. With 4 counted answers this is
    // the fifth, 5 % 5 is 0 and batch 1 is paid; with 5 stored, the sixth returns below with no
    // stars.
    const qint64 counted = countedAnswers(database) + 1;
    if (counted % answersPerBatch != 0)
        return;
    const qint64 batch = applied.rules.learningValues ? applied.rules.learningValues->effectiveVocabularyBatch() : 1;
    // The batch number in the id ties the payment to its place in the count, and `sealAsFound`
    // reads that number back from the ledger.
    attempt.stars = WalletLedger::grantLearningReward(QStringLiteral("vocabulary:batch:%1").arg(counted / answersPerBatch),
                                                      WalletEvent::Kind::vocabulary, batch, date, now, database);
}

} // namespace

// Rebuilds the progress of one word, or of all words without `wordID`, by folding the attempts in
// the order they were inserted. Words without attempts have no entry, which `startOrResume` takes
// as the sign of a new word.
VocabularyProgressMap progress(Database &database, const std::optional<QString> &wordID)
{
    // The reader below uses column positions 0 to 4, so the order of this list matters.
    QString sql = QStringLiteral("SELECT wordID, date, day, correct, stage FROM vocabularyAttempt");
    StatementArguments arguments;
    if (wordID) {
        sql += QStringLiteral(" WHERE wordID=?");
        arguments = {*wordID};
    }
    sql += QStringLiteral(" ORDER BY rowid");
    VocabularyProgressMap result;
    forEachReadableRow(database, sql, arguments, [&result](const Row &row) {
        const QString wordID = row.text(0);
        const Date date = row.date(1);
        const QString day = row.text(2);
        const bool correct = row.boolean(3);
        result[wordID].fold(date, day, correct, row.get<std::optional<qint64>>(4));
    });
    return result;
}

std::optional<VocabularyRound> latestRound(Database &database, qint64 grade)
{
    // The id breaks a tie between equal sequences, so the choice does not depend on the order of
    // the rows.
    const std::optional<Row> row = database.fetchOne(
        QStringLiteral("SELECT * FROM vocabularyRound WHERE grade=? ORDER BY sequence DESC, id DESC LIMIT 1"), {grade});
    return row ? std::optional(roundFromRow(*row)) : std::nullopt;
}

VocabularySession session(Database &database, const VocabularyRound &round)
{
    VocabularySession result{round, {}};
    forEachReadableRow(database, QStringLiteral("SELECT * FROM vocabularyAttempt WHERE roundID=? ORDER BY rowid"),
                       {round.id}, [&result](const Row &row) { result.answers.append(attemptFromRow(row)); });
    return result;
}

qint64 countedAnswers(Database &database)
{
    // The base stands for answers known from paid batches rather than from vouched rows. A base of
    // 10 and 3 vouched rows give 13, so two more answers complete batch 3.
    qint64 counted = countedBase(database);
    forEachReadableRow(database, QStringLiteral("SELECT * FROM vocabularyAttempt WHERE counted"), {},
                       [&](const Row &row) {
                           const VocabularyAttempt attempt = attemptFromRow(row);
                           // A row marked as counted is not enough: if its day, result, stage,
                           // mark or stars no longer fit the seal, it is left out.
                           if (RecordSeal::vouchesFor(RecordSeal::Store::vocabularyAttempt, attemptSealID(attempt),
                                                      attemptSealBytes(attempt), database))
                               ++counted;
                       });
    return counted;
}

qint64 countedBase(Database &database)
{
    // No stored base also reads as 0.
    try {
        return RewardState::readSealed<qint64>(countedBaseKey, database).value_or(0);
    } catch (const DecodingError &) {
        return 0; // a base the program did not write counts nothing
    }
}

void sealAttempt(const VocabularyAttempt &attempt, Database &database)
{
    RecordSeal::seal(RecordSeal::Store::vocabularyAttempt, attemptSealID(attempt), attemptSealBytes(attempt), database);
}

void sealAsFound(Database &database)
{
    if (RecordSeal::sealsAsFound(database)) {
        forEachReadableRow(database, QStringLiteral("SELECT * FROM vocabularyAttempt"), {},
                           [&database](const Row &row) { sealAttempt(attemptFromRow(row), database); });
        return;
    }
    // The keyring records this ledger: an old counted row may be forged, so none counts. The
    // count starts again from the batches the signed ledger shows as paid.
    const qint64 batches = database.fetchScalar<std::optional<qint64>>(QStringLiteral(
        "SELECT MAX(CAST(substr(id,18) AS INTEGER)) FROM rewardEvent WHERE id LIKE 'vocabulary:batch:%' "
        "AND signature IS walletSignature(data)")).value_or(0);
    if (batches > 0)
        RewardState::writeSealed(batches * answersPerBatch, countedBaseKey, database);
}

std::optional<VocabularySession> startOrResume(Database &database, qint64 grade, Date now,
                                               const QList<VocabularyWord> &words,
                                               const QHash<QString, VocabularyWord> &catalog)
{
    if (const std::optional<VocabularyRound> latest = latestRound(database, grade)) {
        // An unfinished round comes back as it was stored, with its cards, questions and answers,
        // so entering again neither draws new questions nor avoids open ones.
        VocabularySession resumed = session(database, *latest);
        if (resumed.currentQuestion())
            return resumed;
    }
    const VocabularyProgressMap known = progress(database);
    const QString day = WalletLedger::appliedRewards(database).rules.familyDay(now);
    QList<VocabularyWord> review;
    QList<VocabularyWord> fresh;
    // A word without attempts is new, a known word that is due is for review, and a known word
    // that is not due is left out. If nothing remains, no round is made and the result is empty.
    for (const VocabularyWord &word : words) {
        const auto entry = known.constFind(word.id());
        if (entry == known.cend())
            fresh.append(word);
        else if (entry->isDue(day, now))
            review.append(word);
    }
    const QList<VocabularyWord> chosen = roundWords(review, fresh);
    if (chosen.isEmpty())
        return std::nullopt;
    const VocabularyRound round = makeRound(database, grade, chosen, known, catalog);
    insertRound(database, round);
    return VocabularySession{round, {}};
}

VocabularySession changeRound(Database &database, qint64 grade, const QString &roundID,
                              const std::function<void(VocabularyRound &, const VocabularySession &)> &change)
{
    VocabularySession current = latestSession(database, grade, roundID, QStringLiteral("请重新进入当前年级练习。"));
    // Both arguments refer to the same session, so a change to the round is visible through the
    // second one too. If `change` throws, as `useHint` does for an outdated word, the save below
    // is not reached.
    change(current.round, current);
    saveRound(database, current.round);
    return current;
}

// Looking a word up counts as help, so a later correct answer to it in this round earns no stage.
// Unlike `useHint`, this applies to any open question, also while cards are being studied, and an
// unsuitable word is ignored without an exception.
void noteLookup(Database &database, qint64 grade, const QString &wordID)
{
    std::optional<VocabularyRound> latest = latestRound(database, grade);
    if (!latest)
        return;
    const bool asked = std::any_of(latest->questions.cbegin(), latest->questions.cend(),
                                   [&wordID](const VocabularyQuestion &question) { return question.wordID == wordID; });
    // Once the answer is stored its stage is decided, so a later lookup leaves the hints alone.
    if (!asked || session(database, *latest).answerFor(wordID))
        return;
    latest->addHint(wordID);
    saveRound(database, *latest);
}

// Checks the request, judges the answer, then stores and seals it. All refusals come before the
// first write of the attempt, and the returned session already contains it.
VocabularySession answer(Database &database, qint64 grade, const QString &roundID, const VocabularyWord &word,
                         const QString &response, qint64 seconds, Date date)
{
    const QString wordID = word.id();
    VocabularySession current = latestSession(database, grade, roundID, QStringLiteral("练习已更新。"));
    // A repeated request gets the existing session back: the first answer stands, and nothing is
    // counted or paid twice.
    if (current.answerFor(wordID))
        return current;
    const std::optional<VocabularyQuestion> question = current.currentQuestion();
    if (!current.round.allCardsSeen() || !question || question->wordID != wordID)
        throw PairingFailure(QStringLiteral("请完成当前词卡和题目。"));
    const QString trimmed = response.trimmed();
    // For a multiple-choice question the trimmed response must be exactly one of the offered
    // meanings, including letter case. For a typed one, `choices` is empty and only the length is
    // limited.
    if (trimmed.isEmpty() || trimmed.size() > longestResponse
        || (!question->choices.isEmpty() && !question->choices.contains(trimmed)))
        throw PairingFailure(QStringLiteral("请提交有效的答案。"));
    TrainingStore::checkClockBeforeAward(Date::now(), database);
    const AppliedRewards applied = WalletLedger::appliedRewards(database);
    VocabularyAttempt attempt;
    attempt.roundID = roundID;
    attempt.wordID = wordID;
    attempt.date = date;
    attempt.day = applied.rules.familyDay(date);
    attempt.response = trimmed;
    attempt.correct = VocabularyQuestion::matches(trimmed, question->answer(word));
    // A negative duration becomes 0 and 500 seconds become 180.
    attempt.seconds = std::clamp<qint64>(seconds, 0, longestAnswerSeconds);
    // Progress must be read before the insert below; otherwise this attempt would be part of the
    // history it is judged against.
    const VocabularyProgress known = progress(database, wordID).value(wordID);
    if (attempt.correct && isIndependent(known, current.round, wordID, attempt.day, date)) {
        // A word not yet learned gets stage 1, a learned one stage 2. A wrong or helped answer
        // leaves the stage empty and is still stored.
        attempt.stage = known.learned ? 2 : 1;
        countAnswer(database, applied, attempt.day, date, attempt);
    }
    // Inserted after `countAnswer`, so that `counted` and `stars` are final both in the row and in
    // the seal.
    database.execute(insertAttemptSql.arg(QString()), attemptArguments(attempt));
    sealAttempt(attempt, database);
    current.answers.append(attempt);
    return current;
}

// Works out what a full batch would pay on `day`, or gives the message why nothing can be paid.
// `countAnswer` uses the message as a bar and `overview` displays the same result, so both follow
// the same conditions.
VocabularyRewardOffer rewardOffer(Database &database, const RewardRules &rules, const QString &day)
{
    if (RewardState::isLocalWalletDamaged(database))
        return {0, 0, QStringLiteral("账本待家长恢复，仍可继续学习")};
    VocabularyRewardOffer offer;
    qint64 learningTotal = 0;
    for (const WalletEvent &event : WalletLedger::events(database, day)) {
        if (std::find(std::begin(ticketLearningKinds), std::end(ticketLearningKinds), event.kind)
            != std::end(ticketLearningKinds))
            learningTotal += event.stars;
        if (event.kind == WalletEvent::Kind::vocabulary)
            offer.earnedToday += event.stars;
    }
    const qint64 batch = rules.learningValues ? rules.learningValues->effectiveVocabularyBatch() : 1;
    // The tighter cap decides. With a vocabulary cap of 10 and 8 earned, and a learning cap of 30
    // and 25 earned, the room is min(2, 5) = 2, so a batch worth 3 is offered as 2.
    const qint64 room = std::min(rules.vocabularyCap - offer.earnedToday, rules.learningCap - learningTotal);
    // The first condition that holds supplies the message, and `award` is set only when none does.
    // `earnedToday` is filled in either way.
    if (ClockSample::isRewardDayFrozen(day, database))
        offer.rewardMessage = QStringLiteral("设备时间异常，今天暂停发券");
    else if (batch == 0)
        offer.rewardMessage = QStringLiteral("家长已关闭背单词发券");
    else if (room <= 0)
        offer.rewardMessage = QStringLiteral("今日已达心愿券上限，仍可继续学习");
    else if (database.fetchScalar<bool>(QStringLiteral("SELECT familyRequired()"))
             && WalletLedger::appliedRewards(database).generation == 0)
        offer.rewardMessage = QStringLiteral("等待家庭设置同步，暂时无法发券");
    else
        offer.award = std::min(batch, room);
    return offer;
}

// Collects the figures for one grade without starting a round. `progress` covers every word with
// attempts, while the learned and due counts look only at `words`.
VocabularyOverview overview(Database &database, const QList<VocabularyWord> &words, qint64 grade, Date now)
{
    VocabularyOverview result;
    result.progress = progress(database);
    const RewardRules rules = WalletLedger::appliedRewards(database).rules;
    const QString day = rules.familyDay(now);
    const VocabularyRewardOffer offer = rewardOffer(database, rules, day);
    result.earnedToday = offer.earnedToday;
    result.award = offer.award;
    result.rewardMessage = offer.rewardMessage;
    bool anyDue = false;
    for (const VocabularyWord &word : words) {
        const auto entry = result.progress.constFind(word.id());
        const bool known = entry != result.progress.cend();
        const VocabularyProgress wordProgress = known ? *entry : VocabularyProgress();
        if (wordProgress.learned)
            ++result.learned;
        // A new word is asked with default progress. If due, it allows a start but is not counted
        // in `due`, which is kept for words with earlier attempts.
        if (wordProgress.isDue(day, now)) {
            anyDue = true;
            if (known)
                ++result.due;
        }
    }
    if (const std::optional<VocabularyRound> latest = latestRound(database, grade))
        result.inProgress = session(database, *latest).currentQuestion().has_value();
    // With 7 counted answers 3 remain. With 10 the result is 5, not 0, because the next batch has
    // just begun.
    result.remaining = answersPerBatch - countedAnswers(database) % answersPerBatch;
    result.canStart = anyDue || result.inProgress;
    return result;
}

VocabularyHistory readHistory(Database &database)
{
    VocabularyHistory history;
    // Rounds are read without the skipping used for attempts, so an exception from a round row
    // reaches the caller.
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM vocabularyRound ORDER BY rowid")))
        history.rounds.append(roundFromRow(row));
    forEachReadableRow(database, QStringLiteral("SELECT * FROM vocabularyAttempt ORDER BY rowid"), {},
                       [&history](const Row &row) { history.attempts.append(attemptFromRow(row)); });
    return history;
}

// Merges a history into the stored one. Rounds are matched by id, and attempts that are already
// stored keep their row and seal.
void importHistory(Database &database, const VocabularyHistory &history)
{
    for (VocabularyRound round : history.rounds) {
        if (const std::optional<VocabularyRound> stored = storedRound(database, round.id)) {
            // Progress does not go backwards: 3 cards seen in the import and 5 in the store give
            // 5. Hints from both sides are united, while the other fields come from the imported
            // round.
            round.cardsSeen = std::max(round.cardsSeen, stored->cardsSeen);
            for (const QString &hint : stored->hints)
                round.addHint(hint);
            saveRound(database, round);
        } else {
            insertRound(database, round);
        }
    }
    for (const VocabularyAttempt &attempt : history.attempts) {
        database.execute(insertAttemptSql.arg(QStringLiteral("OR IGNORE")), attemptArguments(attempt));
        // `changes` must be read directly after the insert. It is 0 when the row was ignored, and
        // sealing then would put the imported values over a different stored row.
        if (database.changes() > 0)
            sealAttempt(attempt, database);
    }
}

} // namespace kivora::VocabularyStore
