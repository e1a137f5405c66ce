#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Vocabulary/VocabularyOverview.h"
#include "KivoraCore/Vocabulary/VocabularySession.h"
#include "KivoraCore/Vocabulary/VocabularyWord.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace kivora {

class Database;
struct RewardRules;

/// The vocabulary rows of a child's training database (`vocabularyRound`,
/// `vocabularyAttempt`) and the rules derived from them. Every operation runs inside the
/// caller's transaction and throws database failures unchanged; a thrown failure inside a
/// write transaction keeps nothing of it.
namespace VocabularyStore {

/// The progress of every answered word, or of `wordID` only, folded in insertion order.
VocabularyProgressMap progress(Database &database, const std::optional<QString> &wordID = std::nullopt);
/// The grade's round with the largest sequence (then the largest id), if any.
std::optional<VocabularyRound> latestRound(Database &database, qint64 grade);
/// `round` with all its answers in insertion order.
VocabularySession session(Database &database, const VocabularyRound &round);
/// Answers that counted toward ticket batches, over all grades and days: the counted rows
/// whose seal vouches for them (see RecordSeal), plus the sealed base under
/// "vocabularyCountedBase" that stands for the counted rows of before the seals.
qint64 countedAnswers(Database &database);
/// The sealed base of the count; 0 when there is none or its seal does not vouch for it.
qint64 countedBase(Database &database);
/// The rewardState key of the base.
inline const QString countedBaseKey = QStringLiteral("vocabularyCountedBase");
/// Seals a stored attempt.
void sealAttempt(const VocabularyAttempt &attempt, Database &database);
/// The migration's step: seals every stored attempt as found when RecordSeal allows it;
/// else the base is set from the batches the verified ledger shows as paid.
void sealAsFound(Database &database);

/// The grade's unfinished latest round, or a new one of at most ten words (up to four due
/// review words first, then new words, then more review words), or nothing when no word
/// of `words` (the grade's list in catalogue order) is due at `now`. `catalog` supplies
/// the distractors of the questions.
std::optional<VocabularySession> startOrResume(Database &database, qint64 grade, Date now,
                                               const QList<VocabularyWord> &words,
                                               const QHash<QString, VocabularyWord> &catalog);
/// Applies `change` to the grade's latest round, which must be `roundID` (else
/// PairingFailure "请重新进入当前年级练习。"), stores it and returns it with its answers.
VocabularySession changeRound(Database &database, qint64 grade, const QString &roundID,
                              const std::function<void(VocabularyRound &, const VocabularySession &)> &change);
/// Marks `wordID` helped in the grade's latest round when the round asks about it and it
/// has no answer there yet; otherwise changes nothing.
void noteLookup(Database &database, qint64 grade, const QString &wordID);

/// Judges and stores one answer of the grade's latest round `roundID` about `word`, given
/// at `date` after `seconds`; an independent correct answer gets its stage and, unless
/// tickets cannot be paid, counts; every fifth counted answer pays a batch through the
/// wallet. A word already answered in the round returns the session unchanged. Throws
/// PairingFailure "练习已更新。", "请完成当前词卡和题目。" or "请提交有效的答案。", and the
/// clock guard's and the wallet's failures.
VocabularySession answer(Database &database, qint64 grade, const QString &roundID, const VocabularyWord &word,
                         const QString &response, qint64 seconds, Date date);
/// The ticket offer of family day `day` under `rules`.
VocabularyRewardOffer rewardOffer(Database &database, const RewardRules &rules, const QString &day);
/// The summary of `grade` (its words `words`, in catalogue order) at `now`.
VocabularyOverview overview(Database &database, const QList<VocabularyWord> &words, qint64 grade, Date now);

/// Every round, then every answer, in insertion order.
VocabularyHistory readHistory(Database &database);
/// Merges `history`: a known round keeps the larger `cardsSeen` and the union of hints and
/// takes the rest from the import; answers are added unless they would repeat a word's
/// answer in a round or a word's stage, and are never changed.
void importHistory(Database &database, const VocabularyHistory &history);

} // namespace VocabularyStore

} // namespace kivora
