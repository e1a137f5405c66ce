/*
 * Settles finished letter rain rounds and reads the best hit count per difficulty. A settlement
 * looks for a stored result under the round's id, then updates the best, works out the prize and
 * stores the result, all inside one write call. Settling the same round again therefore returns
 * the first answer and books nothing more.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"

namespace kivora {

namespace {

// The key ends in the JSON text of the difficulty, so a change to that encoding would leave bests
// stored earlier out of reach.
QString letterRainBestKey(ComputerDifficulty difficulty)
{
    return RewardState::Key::letterRainBestPrefix + Json::encode(difficulty).toString();
}

/// What a finished round earns; a met target's prize is booked under the round's id.
GameRewardResult letterRainResult(const LetterRainRound &round, Database &database)
{
    if (round.difficulty == ComputerDifficulty::low)
        return {0, QStringLiteral("低难度练习")};
    if (!round.isTargetMet())
        return {0, QStringLiteral("未达到本局目标")};
    const Date now = Date::now();
    const GameRewardResult offer = GameRewards::prizeOffer(MiniGameKind::letterRain(), round.difficulty, now, database);
    // An offer below 1 books no win, yet it is still returned and stored as the round's result.
    if (offer.amount >= 1) {
        const QString note = round.difficulty == ComputerDifficulty::medium ? QStringLiteral("字母雨 · 中难度达标")
                                                                            : QStringLiteral("字母雨 · 高难度达标");
        GameRewards::appendWin(WalletEventID::gameWin(uuidText(round.id)), offer.amount, note, now,
                               database);
    }
    return offer;
}

} // namespace

qint64 TrainingStore::letterRainBest(ComputerDifficulty difficulty)
{
    return read([difficulty](Database &database) {
        return RewardState::readInt(letterRainBestKey(difficulty), database).value_or(0);
    });
}

GameRewardResult TrainingStore::settleLetterRain(const LetterRainRound &round)
{
    if (round.phase != LetterRainRound::Phase::finished)
        throw PairingFailure(QStringLiteral("请先完成本局字母雨。"));
    return write([&round](Database &database) {
        const QString resultKey = RewardState::Key::letterRainResultPrefix + uuidText(round.id);
        if (const std::optional<GameRewardResult> stored = RewardState::read<GameRewardResult>(resultKey, database))
            return *stored;
        const QString bestKey = letterRainBestKey(round.difficulty);
        const std::optional<qint64> best = RewardState::readInt(bestKey, database);
        // A first best needs at least one hit, and a tie writes nothing: with a best of 12,
        // another 12 is skipped and 13 is stored. This comes before the prize is decided, so low
        // difficulty and missed targets can set a best too.
        if ((!best && round.hits > 0) || (best && *best < round.hits))
            RewardState::writeLetterRainBest(round.hits, bestKey, database);
        const GameRewardResult result = letterRainResult(round, database);
        // Must share the write call with the booked win: this record is what stops a second
        // settlement at the lookup above.
        RewardState::writeLetterRainResult(result, resultKey, database);
        return result;
    });
}

} // namespace kivora
