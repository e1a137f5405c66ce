/*
 * Loads, plays and quotes Sokoban levels for the store. Loading and playing go through
 * LevelGameSaves with the same key set, so both address the same saves. A play hands the stored
 * game to applySokobanAction together with the open database, which lets a winning move ask for
 * its prize right there.
 */
#include "KivoraCore/Training/LevelGameSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"

namespace kivora {

namespace {

const LevelGameSaves::Keys sokobanKeys{QStringLiteral("sokoban.active"), QStringLiteral("sokoban.game."),
                                       QStringLiteral("请重新打开推箱子关卡。")};

/// Applies one action to the stored game; false when it changes nothing.
bool applySokobanAction(const SokobanAction &action, SokobanGame &game, Database &database)
{
    switch (action.kind) {
    case SokobanAction::Kind::undo:
        return game.undo();
    case SokobanAction::Kind::restart:
        // The best step count is passed into the fresh game, because a restart must not lose the
        // record.
        game = SokobanGame::fresh(game.level, game.bestSteps);
        return true;
    case SokobanAction::Kind::move:
        break;
    }
    if (!game.move(action.direction))
        return false;
    if (game.isSolved()) {
        game.prize = GameRewards::grantWin(MiniGameKind::sokoban(), game.level.difficulty, game.level.number, database);
        // Without an earlier best, the game's own count stands in: a first solve in 42 steps
        // stores 42, a later 50 keeps 42, and a later 38 stores 38.
        game.bestSteps = std::min(game.steps(), game.bestSteps.value_or(game.steps()));
    }
    return true;
}

} // namespace

SokobanGame TrainingStore::loadSokoban(const std::optional<SokobanLevel> &level)
{
    return LevelGameSaves::open<SokobanGame>(*this, level, sokobanKeys);
}

SokobanGame TrainingStore::saveSokoban(const SokobanAction &action, const SokobanGame &game)
{
    return LevelGameSaves::play(*this, game, sokobanKeys, [&action](SokobanGame &stored, Database &database) {
        return applySokobanAction(action, stored, database);
    });
}

GameRewardResult TrainingStore::sokobanAwarded(const SokobanLevel &level)
{
    return read([&level](Database &database) {
        return GameRewards::levelQuote(MiniGameKind::sokoban(), level.difficulty, level.number, Date::now(), database);
    });
}

} // namespace kivora
