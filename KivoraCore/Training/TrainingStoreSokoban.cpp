#include "KivoraCore/Training/LevelGameSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"

namespace kivora {

namespace {

const QString sokobanActiveKey = QStringLiteral("sokoban.active");
const QString sokobanGamePrefix = QStringLiteral("sokoban.game.");
const QString sokobanReopen = QStringLiteral("请重新打开推箱子关卡。");

/// Applies one action to the stored game; false when it changes nothing.
bool applySokobanAction(const SokobanAction &action, SokobanGame &game, Database &database)
{
    switch (action.kind) {
    case SokobanAction::Kind::undo:
        return game.undo();
    case SokobanAction::Kind::restart:
        game = SokobanGame::fresh(game.level, game.bestSteps);
        return true;
    case SokobanAction::Kind::move:
        break;
    }
    if (!game.move(action.direction))
        return false;
    if (game.isSolved()) {
        game.prize = GameRewards::grantWin(MiniGameKind::sokoban(), game.level.difficulty, game.level.number, database);
        game.bestSteps = std::min(game.steps(), game.bestSteps.value_or(game.steps()));
    }
    return true;
}

} // namespace

SokobanGame TrainingStore::loadSokoban(const std::optional<SokobanLevel> &level)
{
    return DamagedSaves::refuseDamaged(
        *this, sokobanReopen,
        [&] {
            return write([&level](Database &database) {
                return LevelGameSaves::load<SokobanGame>(level, sokobanActiveKey, sokobanGamePrefix, database);
            });
        },
        [&](Database &database) {
            return LevelGameSaves::forgetDamaged<SokobanGame>(level, sokobanActiveKey, sokobanGamePrefix, database);
        });
}

SokobanGame TrainingStore::saveSokoban(const SokobanAction &action, const SokobanGame &game)
{
    const QString key = sokobanGamePrefix + game.level.id();
    return DamagedSaves::refuseDamaged(
        *this, sokobanReopen,
        [&] {
            return write([&](Database &database) {
                const auto apply = [&](SokobanGame &stored) { return applySokobanAction(action, stored, database); };
                return LevelGameSaves::save(game, sokobanGamePrefix, sokobanReopen, database, apply);
            });
        },
        [&key](Database &database) { return DamagedSaves::forgetIfUnreadable<SokobanGame>(key, database); });
}

GameRewardResult TrainingStore::sokobanAwarded(const SokobanLevel &level)
{
    return read([&level](Database &database) {
        return GameRewards::levelQuote(MiniGameKind::sokoban(), level.difficulty, level.number, Date::now(), database);
    });
}

} // namespace kivora
