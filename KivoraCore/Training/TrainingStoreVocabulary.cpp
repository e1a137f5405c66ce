/*
 * Connects the vocabulary catalog with the vocabulary tables for one school grade at a time.
 * Methods that need words take them from the shared catalog and check the grade or word before
 * opening a transaction; the actual work is then done by VocabularyStore. Changes to a running
 * round pass through changeRound, which receives the single step to apply as a function.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "KivoraCore/Vocabulary/VocabularyStore.h"

namespace kivora {

namespace {

/// The list of `grade` in `catalog`; throws "请选择有效的学习年级。" for a grade without one.
const QList<VocabularyWord> &vocabularyGradeWords(const VocabularyCatalog &catalog, qint64 grade)
{
    // The range is tested on the 64-bit value before it is narrowed: 4294967297 would become 1 as
    // an int and pass for first grade.
    const QList<VocabularyWord> *words = grade >= 1 && grade <= 9 ? catalog.gradeWords(int(grade)) : nullptr;
    if (!words)
        throw PairingFailure(QStringLiteral("请选择有效的学习年级。"));
    return *words;
}

} // namespace

std::optional<VocabularySession> TrainingStore::vocabularySession(qint64 grade, Date now)
{
    // This pointer must outlive the transaction, because words is a reference into the catalog.
    const std::shared_ptr<const VocabularyCatalog> catalog = VocabularyCatalog::shared();
    const QList<VocabularyWord> &words = vocabularyGradeWords(*catalog, grade);
    // A write even when a round is merely resumed, since the same call may have to start a new
    // one.
    return write([&](Database &database) {
        return VocabularyStore::startOrResume(database, grade, now, words, catalog->words);
    });
}

VocabularySession TrainingStore::markVocabularyCardSeen(qint64 grade, const QString &roundID, const QString &wordID)
{
    return write([&](Database &database) {
        return VocabularyStore::changeRound(database, grade, roundID,
                                            [&wordID](VocabularyRound &round, const VocabularySession &) {
                                                round.markCardSeen(wordID);
                                            });
    });
}

VocabularySession TrainingStore::useVocabularyHint(qint64 grade, const QString &roundID, const QString &wordID)
{
    return write([&](Database &database) {
        return VocabularyStore::changeRound(database, grade, roundID,
                                            [&wordID](VocabularyRound &round, const VocabularySession &session) {
                                                // Unlike marking a card as seen, a hint also needs
                                                // the session, so it is passed on to the round here.
                                                round.useHint(wordID, session);
                                            });
    });
}

void TrainingStore::noteVocabularyLookup(qint64 grade, const QString &wordID)
{
    write([&](Database &database) { VocabularyStore::noteLookup(database, grade, wordID); });
}

VocabularySession TrainingStore::answerVocabulary(const QString &roundID, qint64 grade, const QString &wordID,
                                                  const QString &response, qint64 seconds, Date date)
{
    const std::shared_ptr<const VocabularyCatalog> catalog = VocabularyCatalog::shared();
    const auto word = catalog->words.constFind(wordID);
    // An unknown word and a word of another grade are refused alike, before any transaction
    // starts. The end test must come first, as the iterator may not be dereferenced at the end.
    if (word == catalog->words.cend() || word->grade != grade)
        throw PairingFailure(QStringLiteral("词条与年级不符。"));
    return write([&](Database &database) {
        return VocabularyStore::answer(database, grade, roundID, *word, response, seconds, date);
    });
}

VocabularyOverview TrainingStore::vocabularyOverview(qint64 grade, Date now)
{
    const std::shared_ptr<const VocabularyCatalog> catalog = VocabularyCatalog::shared();
    const QList<VocabularyWord> &words = vocabularyGradeWords(*catalog, grade);
    return read([&](Database &database) { return VocabularyStore::overview(database, words, grade, now); });
}

VocabularyHistory TrainingStore::readVocabularyHistory()
{
    return read([](Database &database) { return VocabularyStore::readHistory(database); });
}

void TrainingStore::importVocabularyRounds(const VocabularyHistory &history, Database &database)
{
    // Works on the caller's database handle and opens no transaction of its own, so the import
    // belongs to whatever the caller is doing with it.
    VocabularyStore::importHistory(database, history);
}

} // namespace kivora
