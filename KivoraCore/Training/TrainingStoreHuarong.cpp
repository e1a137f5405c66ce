/*
 * Loads, plays and quotes prizes for Huarong levels. Loading and playing go through LevelGameSaves
 * with one shared set of keys, so both reach the same stored games; a move is applied to the
 * stored game handed to the callback, not to the caller's copy. The quote runs in a read call and
 * books nothing.
 */
#include "KivoraCore/Training/LevelGameSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"

namespace kivora {

namespace {

const LevelGameSaves::Keys huarongKeys{QStringLiteral("huarong.active"), QStringLiteral("huarong.game."),
                                       QStringLiteral("请重新打开华容道关卡。")};

/// Applies one action to the stored game; false when it changes nothing.
bool applyHuarongAction(const HuarongAction &action, HuarongGame &game, Database &database)
{
    switch (action.kind) {
    case HuarongAction::Kind::undo:
        return game.undo();
    case HuarongAction::Kind::restart:
        // Only the level and the best step count are handed to the new game, so the record
        // outlives a restart.
        game = HuarongGame::fresh(game.level, game.bestSteps);
        return true;
    case HuarongAction::Kind::slide:
        break;
    }
    // A result below 1 means that nothing moved, which is reported as no change.
    if (game.slide(action.piece, action.direction, action.cells) < 1)
        return false;
    if (game.isSolved()) {
        game.prize = GameRewards::grantWin(MiniGameKind::huarong(), game.level.difficulty, game.level.number, database);
        // On a first win the default is the current count itself; later the smaller one stays: a
        // best of 90 and a win in 81 steps gives 81.
        game.bestSteps = std::min(game.steps(), game.bestSteps.value_or(game.steps()));
    }
    return true;
}

} // namespace

HuarongGame TrainingStore::loadHuarong(const std::optional<HuarongLevel> &level)
{
    return LevelGameSaves::open<HuarongGame>(*this, level, huarongKeys);
}

HuarongGame TrainingStore::saveHuarong(const HuarongAction &action, const HuarongGame &game)
{
    return LevelGameSaves::play(*this, game, huarongKeys, [&action](HuarongGame &stored, Database &database) {
        return applyHuarongAction(action, stored, database);
    });
}

GameRewardResult TrainingStore::huarongAwarded(const HuarongLevel &level)
{
    return read([&level](Database &database) {
        return GameRewards::levelQuote(MiniGameKind::huarong(), level.difficulty, level.number, Date::now(), database);
    });
}

} // namespace kivora
