#pragma once

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QLatin1String>
#include <QString>
#include <QUuid>

namespace kivora::WalletEventID {

// A wallet event's id is a fixed prefix followed by the identity of what it records, so
// recording the same thing twice gives the same id. UUIDs are written upper-case and
// hyphenated, numbers in decimal, family days as "yyyy-mm-dd".

inline constexpr QLatin1String typingRoundPrefix{"typing_round:"};
inline constexpr QLatin1String typingSegmentPrefix{"typing_seg:"};
inline constexpr QLatin1String quizPrefix{"quiz:"};
inline constexpr QLatin1String contentDonePrefix{"content_done:"};
inline constexpr QLatin1String lessonPassPrefix{"lesson_pass:"};
inline constexpr QLatin1String vocabularyBatchPrefix{"vocabulary:batch:"};
inline constexpr QLatin1String gameWinPrefix{"game_win:"};
inline constexpr QLatin1String redeemPrefix{"redeem:"};
inline constexpr QLatin1String giftOrderPrefix{"gift_order:"};
inline constexpr QLatin1String watchPrefix{"watch:"};
/// Every action of a parent on this computer; also the start of the three prefixes below.
inline constexpr QLatin1String parentMacPrefix{"parent_mac:"};
inline constexpr QLatin1String parentMacEndPrefix{"parent_mac:end:"};
inline constexpr QLatin1String parentMacViewingPrefix{"parent_mac:viewing:"};
inline constexpr QLatin1String parentMacContinuousViewingPrefix{"parent_mac:continuous_viewing:"};
inline constexpr QLatin1String parentCommandPrefix{"parent_cmd:"};
inline constexpr QLatin1String clockPrefix{"clock:"};
inline constexpr QLatin1String walletCheckPrefix{"wallet_check:"};
inline constexpr QLatin1String localWalletRecoveryPrefix{"local_wallet_recovery:"};

QString typingRound(const QUuid &round);
QString typingSegment(const QUuid &readingSession, qint64 segment);
QString quiz(const QUuid &readingSession, qint64 question);
QString contentDone(const QString &content, const QUuid &readingSession);
QString lessonPass(const QString &lesson);
/// `batch` is the running count of valid correct answers divided by five.
QString vocabularyBatch(qint64 batch);
QString gameWin(const QString &prizeKey);
/// A game with levels: "game_win:" + game word + ":" + difficulty + "-" + level.
QString gameWin(const QString &gameWord, ComputerDifficulty difficulty, qint64 level);
QString redeem(const QUuid &request);
QString giftOrder(const QUuid &order);
QString watch(const QUuid &watchSession, qint64 number);
QString parentMac(const QUuid &adjustment);
QString parentMacEnd(const QUuid &random);
QString parentMacViewing(const QUuid &random);
QString parentMacContinuousViewing(const QUuid &random);
QString parentCommand(const QUuid &command);
QString clock(const QString &familyDay);
QString walletCheck(const QUuid &random);
QString localWalletRecovery(const QUuid &random);

} // namespace kivora::WalletEventID
