/*
 * Prices game wins under the rules in force and books them as wallet events. The quote and the
 * grant of a level both look for its event first and then ask prizeOffer, so they apply the same
 * checks. A booked event marks the level as won and also counts towards the day's limit, so the
 * check and the append belong in one transaction.
 */
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/GameRewardResult.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/SaturatingMath.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <algorithm>

namespace kivora {

namespace {

GameRewardResult refusal(const char *reason)
{
    return {0, QString::fromUtf8(reason)};
}

/// True only when the connection says so; NULL counts as false.
bool familyRequired(Database &database)
{
    return database.fetchScalar<std::optional<bool>>(QStringLiteral("SELECT familyRequired()")).value_or(false);
}

/// The game tickets already won on the family day, by every game.
qint64 gameTicketsOfDay(const QString &day, Database &database)
{
    qint64 total = 0;
    for (const WalletEvent &event : WalletLedger::events(database, day)) {
        if (event.kind == WalletEvent::Kind::gameWin)
            total = SaturatingMath::add(total, event.stars);
    }
    return total;
}

bool isLevelWon(const QString &winID, Database &database)
{
    // The id alone decides, so an event that paid 0 tickets marks the level as won too.
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardEvent WHERE id=?)"), {winID});
}

QString winNote(const MiniGameKind &kind, ComputerDifficulty difficulty, qint64 level)
{
    return kind.title() + QStringLiteral(" · ") + difficultyLabel(difficulty) + QStringLiteral("难度第 ")
        + QString::number(level) + QStringLiteral(" 关首次通关");
}

} // namespace

GameRewardResult GameRewards::prizeOffer(const MiniGameKind &kind, ComputerDifficulty difficulty, Date date,
                                         Database &database)
{
    const AppliedRewards applied = WalletLedger::appliedRewards(database);
    const GameRewards rewards = applied.rules.effectiveGameRewards();
    const GamePrize prize = rewards.prize(kind);
    const QString day = applied.rules.familyDay(date);

    // The order of these checks decides which reason is shown when several apply; a damaged wallet
    // comes before all others.
    if (RewardState::isLocalWalletDamaged(database))
        return refusal("账本待家长恢复");
    if (difficulty == ComputerDifficulty::low)
        return refusal("低难度练习");
    if (!prize.enabled)
        return refusal("家长已关闭此游戏奖励");
    if (familyRequired(database) && applied.generation == 0)
        return refusal("等待家庭规则同步");
    // The stored value is a family day, so the freeze holds for that day and ends when the day
    // changes.
    if (RewardState::readString(RewardState::Key::clockFrozen, database) == day)
        return refusal("设备时间异常");

    const qint64 earnedToday = gameTicketsOfDay(day, database);
    // Low difficulty was refused above, so anything but medium is high here.
    const qint64 prizeForDifficulty = difficulty == ComputerDifficulty::medium ? prize.medium : prize.high;
    // With a limit of 5 and 3 tickets earned, a prize of 5 is cut to 2 and carries the limit
    // reason, while a prize of 2 is paid in full without one. If the limit was lowered below what
    // is already earned, the clamp gives 0.
    const qint64 left = std::max<qint64>(0, SaturatingMath::subtract(rewards.dailyLimit, earnedToday));
    if (left < prizeForDifficulty)
        return {left, dailyLimitReason.toString()};
    return {prizeForDifficulty, QString()};
}

GameRewardResult GameRewards::levelQuote(const MiniGameKind &kind, ComputerDifficulty difficulty, qint64 level,
                                         Date date, Database &database)
{
    if (isLevelWon(WalletEventID::gameWin(kind.id(), difficulty, level), database))
        return refusal("本关已通关");
    return prizeOffer(kind, difficulty, date, database);
}

GameRewardResult GameRewards::grantWin(const MiniGameKind &kind, ComputerDifficulty difficulty, qint64 level,
                                       Database &database)
{
    const QString id = WalletEventID::gameWin(kind.id(), difficulty, level);
    if (isLevelWon(id, database))
        return refusal("本关已通关");
    // One instant serves both the offer and the event, so a win around the change of day is not
    // priced on one day and booked on the next.
    const Date now = Date::now();
    const GameRewardResult offer = prizeOffer(kind, difficulty, now, database);
    appendWin(id, offer.amount, winNote(kind, difficulty, level), now, database);
    return offer;
}

void GameRewards::appendWin(const QString &id, qint64 stars, const QString &note, Date now, Database &database)
{
    const AppliedRewards applied = WalletLedger::appliedRewards(database);
    // The day stored here must come from the same rules as in prizeOffer, because gameTicketsOfDay
    // finds the event by it.
    WalletLedger::append({id, WalletEvent::Kind::gameWin, now, applied.rules.familyDay(now), stars, 0, note,
                          applied.generation, std::nullopt},
                         database);
}

} // namespace kivora
