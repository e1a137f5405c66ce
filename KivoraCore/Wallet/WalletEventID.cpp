/*
 * Builds ledger ids by joining a prefix from the header to the text of a UUID, number, name or
 * day. The results depend on the arguments alone, so a repeated booking meets the id already
 * stored and the ledger's INSERT OR IGNORE skips it. Other code matches on the prefixes, for
 * example to choose a note, so stored ids and prefixes must stay in step.
 */
#include "KivoraCore/Wallet/WalletEventID.h"

#include "KivoraCore/Foundation/UuidText.h"

namespace kivora::WalletEventID {

namespace {

QString withUuid(QLatin1String prefix, const QUuid &uuid)
{
    return prefix + uuidText(uuid);
}

// Question 3 of a session becomes "quiz:", the session's UUID and ":3".
QString withUuidAndNumber(QLatin1String prefix, const QUuid &uuid, qint64 number)
{
    return withUuid(prefix, uuid) + u':' + QString::number(number);
}

} // namespace

QString typingRound(const QUuid &round)
{
    return withUuid(typingRoundPrefix, round);
}

QString typingSegment(const QUuid &readingSession, qint64 segment)
{
    return withUuidAndNumber(typingSegmentPrefix, readingSession, segment);
}

QString quiz(const QUuid &readingSession, qint64 question)
{
    return withUuidAndNumber(quizPrefix, readingSession, question);
}

QString contentDone(const QString &content, const QUuid &readingSession)
{
    return contentDonePrefix + content + u':' + uuidText(readingSession);
}

QString lessonPass(const QString &lesson)
{
    return lessonPassPrefix + lesson;
}

// With ten valid correct answers the batch is 2 and the id "vocabulary:batch:2".
QString vocabularyBatch(qint64 batch)
{
    return vocabularyBatchPrefix + QString::number(batch);
}

QString gameWin(const QString &prizeKey)
{
    return gameWinPrefix + prizeKey;
}

// Gives the same id as the overload above when its prize key is already written as
// word:difficulty-level.
QString gameWin(const QString &gameWord, ComputerDifficulty difficulty, qint64 level)
{
    return gameWinPrefix + gameWord + u':' + Json::encode(difficulty).toString() + u'-' + QString::number(level);
}

QString redeem(const QUuid &request)
{
    return withUuid(redeemPrefix, request);
}

QString giftOrder(const QUuid &order)
{
    return withUuid(giftOrderPrefix, order);
}

QString watch(const QUuid &watchSession, qint64 number)
{
    return withUuidAndNumber(watchPrefix, watchSession, number);
}

QString parentMac(const QUuid &adjustment)
{
    return withUuid(parentMacPrefix, adjustment);
}

// Nothing in this id describes the action, so a retry counts as the same entry only if the caller
// passes the same UUID again.
QString parentMacEnd(const QUuid &random)
{
    return withUuid(parentMacEndPrefix, random);
}

QString parentMacViewing(const QUuid &random)
{
    return withUuid(parentMacViewingPrefix, random);
}

QString parentMacContinuousViewing(const QUuid &random)
{
    return withUuid(parentMacContinuousViewingPrefix, random);
}

QString parentCommand(const QUuid &command)
{
    return withUuid(parentCommandPrefix, command);
}

// One id per family day: isRewardDayFrozen looks up exactly this id to learn whether the day's
// awards are frozen.
QString clock(const QString &familyDay)
{
    return clockPrefix + familyDay;
}

QString walletCheck(const QUuid &random)
{
    return withUuid(walletCheckPrefix, random);
}

QString localWalletRecovery(const QUuid &random)
{
    return withUuid(localWalletRecoveryPrefix, random);
}

} // namespace kivora::WalletEventID
