/*
 * Opens, plays and prices the logic games, keeping one sealed round per kind, difficulty and level
 * plus a selection that remembers the level opened last for each kind. Loading resolves the wanted
 * level from the arguments and that selection, then returns its stored round or creates one. A
 * move counts only against the stored round with the same id and revision, and the first solved
 * state settles the prize. Both entry points pass DamagedSaves a second callback that sets aside
 * the records their work depends on.
 */
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"

namespace kivora {

namespace {

/// The level of a kind opened last.
struct LogicSelection {
    ComputerDifficulty difficulty = ComputerDifficulty::low;
    int level = 1;

    // Both fields are required, but the level's range is not checked here; the callers compare it
    // with the level table before using it.
    static LogicSelection fromJson(const QJsonValue &value)
    {
        const Json::ObjectReader json(value);
        return {json.required<ComputerDifficulty>("difficulty"), json.required<int>("level")};
    }
    QJsonValue toJson() const { return Json::ObjectWriter().set("difficulty", difficulty).set("level", level).object(); }
    bool operator==(const LogicSelection &) const = default;
};

const QString logicReopen = QStringLiteral("请重新打开这局游戏。");

QString logicActiveKey(LogicGameKind kind)
{
    return QStringLiteral("logic.") + kind.rawValue() + QStringLiteral(".active");
}

/// Sets aside the kind's selection when it is damaged, and the round of the level a load
/// would open when that is; true when it set anything aside.
bool forgetDamagedLogic(LogicGameKind kind, const std::optional<ComputerDifficulty> &difficulty,
                        const std::optional<int> &level, Database &database)
{
    // The selection is checked before the next line reads it, because the level chosen from it
    // decides which round is examined.
    const bool selectionDamaged = DamagedSaves::setAsideIfDamaged<LogicSelection>(logicActiveKey(kind), database);
    const std::optional<LogicSelection> saved = RewardState::read<LogicSelection>(logicActiveKey(kind), database);
    const ComputerDifficulty chosenDifficulty = difficulty.value_or(saved ? saved->difficulty : ComputerDifficulty::low);
    // This choice has to match openLogicLevel step for step; otherwise the round examined here
    // would not be the one the load opens.
    const bool savedApplies = saved && saved->difficulty == chosenDifficulty && saved->level >= 1
        && saved->level <= kind.levelCount(chosenDifficulty);
    const int chosenLevel = level.value_or(savedApplies ? saved->level : 1);
    const QString key = LogicRound::storageKey(kind, chosenDifficulty, chosenLevel);
    // The round's check stands left of the || so that it runs even when the selection was already
    // found damaged.
    return DamagedSaves::setAsideIfDamaged<LogicRound>(key, database, DamagedSaves::Sealing::sealed) || selectionDamaged;
}

/// A fruit code pays each round once under the round's id; the wallet's answer is the prize
/// also when it pays nothing.
GameRewardResult settleFruitCode(const LogicRound &round, Database &database)
{
    const Date now = Date::now();
    const MiniGameKind kind = MiniGameKind::logic(round.kind);
    const GameRewardResult offer = GameRewards::prizeOffer(kind, round.difficulty, now, database);
    if (offer.amount >= 1) {
        const QString note = QStringLiteral("密码侦探 · ") + difficultyLabel(round.difficulty) + QStringLiteral("难度解出");
        GameRewards::appendWin(WalletEventID::gameWin(uuidText(round.id)), offer.amount, note, now,
                               database);
    }
    return offer;
}

// A code breaker win is booked under the round's own id, while the other kinds are granted by
// difficulty and level.
GameRewardResult settleLogicRound(const LogicRound &round, Database &database)
{
    if (round.kind == LogicGameKind::codeBreaker)
        return settleFruitCode(round, database);
    return GameRewards::grantWin(MiniGameKind::logic(round.kind), round.difficulty, round.level, database);
}

/// One write transaction: the round of the chosen level, made and saved when it has none.
LogicRound openLogicLevel(TrainingStore &store, LogicGameKind kind, const std::optional<ComputerDifficulty> &difficulty,
                          const std::optional<int> &level)
{
    return store.write([&](Database &database) {
        const std::optional<LogicSelection> saved = RewardState::read<LogicSelection>(logicActiveKey(kind), database);
        const ComputerDifficulty chosenDifficulty =
            difficulty.value_or(saved ? saved->difficulty : ComputerDifficulty::low);
        // A selection naming a level the table lacks is outside input: it is passed over.
        const bool savedApplies = saved && saved->difficulty == chosenDifficulty && saved->level >= 1
            && saved->level <= kind.levelCount(chosenDifficulty);
        // With medium level 7 saved and valid, a load without arguments opens medium 7, a load
        // asking for low opens low 1, and an explicit level is taken as given.
        const int chosenLevel = level.value_or(savedApplies ? saved->level : 1);
        // Catches an explicit level outside the table, and also a difficulty that has no levels,
        // where even the default of 1 is too high. It comes before the first write, so a refused
        // load leaves the selection unchanged.
        if (chosenLevel < 1 || chosenLevel > kind.levelCount(chosenDifficulty))
            throw PairingFailure(QStringLiteral("关卡编号无效。"));
        const LogicSelection selection{chosenDifficulty, chosenLevel};
        // An applicable selection already has the chosen difficulty, so only the level is
        // compared, and reopening the same level writes nothing.
        if (!savedApplies || saved->level != chosenLevel)
            RewardState::write(selection, logicActiveKey(kind), database);
        const QString key = LogicRound::storageKey(kind, chosenDifficulty, chosenLevel);
        if (const std::optional<LogicRound> stored = RewardState::readSealed<LogicRound>(key, database))
            return *stored;
        const LogicRound round(kind, chosenDifficulty, chosenLevel);
        RewardState::writeSealed(round, key, database);
        return round;
    });
}

/// One write transaction: the move applied to the stored round, whose win is settled once.
LogicRound playLogicMove(TrainingStore &store, const LogicMove &move, const LogicRound &round)
{
    return store.write([&](Database &database) {
        const QString key = round.storageKey();
        std::optional<LogicRound> stored = RewardState::readSealed<LogicRound>(key, database);
        if (!stored)
            throw PairingFailure(logicReopen);
        // The order matters: apply changes the stored round, so it runs only once id and revision
        // match. A move sent with revision 5 against a stored 6 is dropped, and the caller gets
        // the stored round back to continue from. A move that apply rejects is not saved either.
        if (stored->id != round.id || stored->revision != round.revision || !stored->apply(move))
            return *stored;
        // The prize field marks the round as settled. It is filled even when the offer pays
        // nothing, so a later move on a solved round does not settle again.
        if (!stored->prize && stored->isSolved())
            stored->prize = settleLogicRound(*stored, database);
        // Raising the revision makes a repeat of the same request stale, so one move cannot be
        // applied twice.
        stored->revision += 1;
        RewardState::writeSealed(*stored, key, database);
        return *stored;
    });
}

} // namespace

LogicRound TrainingStore::loadLogicRound(LogicGameKind kind, const std::optional<ComputerDifficulty> &difficulty,
                                         const std::optional<int> &level)
{
    return DamagedSaves::refuseDamaged(
        *this, [&] { return openLogicLevel(*this, kind, difficulty, level); },
        [&](Database &database) { return forgetDamagedLogic(kind, difficulty, level, database); });
}

LogicRound TrainingStore::saveLogicRound(const LogicMove &move, const LogicRound &round)
{
    const QString key = round.storageKey();
    return DamagedSaves::refuseDamaged(
        *this, [&] { return playLogicMove(*this, move, round); },
        [&key](Database &database) { return DamagedSaves::setAsideIfDamaged<LogicRound>(key, database, DamagedSaves::Sealing::sealed); });
}

// Follows the same split as settleLogicRound, but in a read call and without booking anything.
GameRewardResult TrainingStore::logicAwarded(const LogicRound &round)
{
    return read([&round](Database &database) {
        const MiniGameKind kind = MiniGameKind::logic(round.kind);
        if (round.kind == LogicGameKind::codeBreaker)
            return GameRewards::prizeOffer(kind, round.difficulty, Date::now(), database);
        return GameRewards::levelQuote(kind, round.difficulty, round.level, Date::now(), database);
    });
}

} // namespace kivora
