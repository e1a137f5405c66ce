/*
 * Finds a game's prize by laying the stored exceptions over built-in defaults, and words the offer
 * and result lines. Reading and setting share one rule, that a missing entry means the default, so
 * changing a default also changes the prize of each game without an entry.
 */
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Wallet/GameRewards.h"

namespace kivora {

namespace {

/// Junqi and Jungle pay 2 and 4, xiangqi, chess and Go 3 and 5, every other game 1 and 3.
GamePrize defaultPrizeOf(const std::optional<BoardGameKind> &board)
{
    if (!board)
        return {true, 1, 3};
    switch (board->value()) {
    case BoardGameKind::junqi:
    case BoardGameKind::jungle:
        return {true, 2, 4};
    case BoardGameKind::xiangqi:
    case BoardGameKind::chess:
    case BoardGameKind::go:
        return {true, 3, 5};
    default:
        return {true, 1, 3};
    }
}

} // namespace

GamePrize GameRewards::prize(const MiniGameKind &kind) const
{
    return games.value(kind.id(), defaultPrize(kind));
}

void GameRewards::setPrize(const MiniGameKind &kind, const GamePrize &prize)
{
    // For chess, enabled with 3 and 5 removes the entry; the same amounts switched off differ from
    // the default and are stored.
    if (prize == defaultPrize(kind))
        games.remove(kind.id());
    else
        games.insert(kind.id(), prize);
}

GamePrize GameRewards::defaultPrize(const MiniGameKind &kind)
{
    return defaultPrizeOf(kind.boardKind());
}

QString GameRewards::offerText(const QString &prefix, qint64 amount, const QString &reason)
{
    QString text = prefix + QStringLiteral("可得 ") + QString::number(amount) + QStringLiteral(" 张心愿券");
    // A limit that leaves 2 tickets shows the remaining-quota wording; one that leaves 0 falls
    // through and shows the limit reason itself.
    if (amount >= 1 && reason == dailyLimitReason)
        text += QStringLiteral(" · 今日剩余额度");
    else if (!reason.isEmpty())
        text += QStringLiteral(" · ") + reason;
    return text;
}

QString GameRewards::resultText(qint64 amount, const QString &reason)
{
    QString text = QStringLiteral("本局获得 ") + QString::number(amount) + QStringLiteral(" 张心愿券");
    if (!reason.isEmpty())
        text += QStringLiteral(" · ") + reason;
    return text;
}

} // namespace kivora
