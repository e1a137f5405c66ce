#include "KivoraCore/Training/LevelGameSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"

namespace kivora {

namespace {

const QString huarongActiveKey = QStringLiteral("huarong.active");
const QString huarongGamePrefix = QStringLiteral("huarong.game.");
const QString huarongReopen = QStringLiteral("请重新打开华容道关卡。");

/// Applies one action to the stored game; false when it changes nothing.
bool applyHuarongAction(const HuarongAction &action, HuarongGame &game, Database &database)
{
    switch (action.kind) {
    case HuarongAction::Kind::undo:
        return game.undo();
    case HuarongAction::Kind::restart:
        game = HuarongGame::fresh(game.level, game.bestSteps);
        return true;
    case HuarongAction::Kind::slide:
        break;
    }
    if (game.slide(action.piece, action.direction, action.cells) < 1)
        return false;
    if (game.isSolved()) {
        game.prize = GameRewards::grantWin(MiniGameKind::huarong(), game.level.difficulty, game.level.number, database);
        game.bestSteps = std::min(game.steps(), game.bestSteps.value_or(game.steps()));
    }
    return true;
}

} // namespace

HuarongGame TrainingStore::loadHuarong(const std::optional<HuarongLevel> &level)
{
    return DamagedSaves::refuseDamaged(
        *this, huarongReopen,
        [&] {
            return write([&level](Database &database) {
                return LevelGameSaves::load<HuarongGame>(level, huarongActiveKey, huarongGamePrefix, database);
            });
        },
        [&](Database &database) {
            return LevelGameSaves::forgetDamaged<HuarongGame>(level, huarongActiveKey, huarongGamePrefix, database);
        });
}

HuarongGame TrainingStore::saveHuarong(const HuarongAction &action, const HuarongGame &game)
{
    const QString key = huarongGamePrefix + game.level.id();
    return DamagedSaves::refuseDamaged(
        *this, huarongReopen,
        [&] {
            return write([&](Database &database) {
                const auto apply = [&](HuarongGame &stored) { return applyHuarongAction(action, stored, database); };
                return LevelGameSaves::save(game, huarongGamePrefix, huarongReopen, database, apply);
            });
        },
        [&key](Database &database) { return DamagedSaves::forgetIfUnreadable<HuarongGame>(key, database); });
}

GameRewardResult TrainingStore::huarongAwarded(const HuarongLevel &level)
{
    return read([&level](Database &database) {
        return GameRewards::levelQuote(MiniGameKind::huarong(), level.difficulty, level.number, Date::now(), database);
    });
}

} // namespace kivora
