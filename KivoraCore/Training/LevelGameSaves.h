#pragma once

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Wallet/RewardState.h"

#include <QString>

#include <optional>

/// The saves of a game with a level table (Sokoban, Huarong): one saved game per level
/// under `gamePrefix` + the level id, the level opened last under `activeKey`. Both run
/// inside the caller's write transaction.
namespace kivora::LevelGameSaves {

/// The saved game of `level`, else of the level opened last, else of the table's first
/// level; a level without a saved game starts fresh and is saved. Writes the active level
/// only when it changes.
template <class Game, class Level>
Game load(const std::optional<Level> &level, const QString &activeKey, const QString &gamePrefix, Database &database)
{
    const std::optional<Level> active = RewardState::read<Level>(activeKey, database);
    const Level chosen = level.value_or(active.value_or(Level::all().first()));
    if (active != chosen)
        RewardState::write(chosen, activeKey, database);
    const QString key = gamePrefix + chosen.id();
    if (const std::optional<Game> stored = RewardState::read<Game>(key, database))
        return *stored;
    const Game game = Game::fresh(chosen);
    RewardState::write(game, key, database);
    return game;
}

/// Runs `apply(storedGame)` on the saved game of `game`'s level when it still has `game`'s
/// id and revision; an applied action (apply returns true) raises the revision and is
/// saved. Returns the saved game as it now stands. Throws PairingFailure `missing` when
/// the level has no saved game.
template <class Game, class Apply>
Game save(const Game &game, const QString &gamePrefix, const QString &missing, Database &database, Apply &&apply)
{
    const QString key = gamePrefix + game.level.id();
    std::optional<Game> stored = RewardState::read<Game>(key, database);
    if (!stored)
        throw PairingFailure(missing);
    if (stored->id != game.id || stored->revision != game.revision || !apply(*stored))
        return *stored;
    stored->revision += 1;
    RewardState::write(*stored, key, database);
    return *stored;
}

/// Sets aside what of the saves is damaged: the active level, and the saved game of
/// `level`, else of the active level when it reads, else of the first level. True when it
/// set anything aside.
template <class Game, class Level>
bool setAsideDamaged(const std::optional<Level> &level, const QString &activeKey, const QString &gamePrefix,
                   Database &database)
{
    const bool activeDamaged = DamagedSaves::setAsideIfDamaged<Level>(activeKey, database);
    const std::optional<Level> active = RewardState::read<Level>(activeKey, database);
    const Level chosen = level.value_or(active.value_or(Level::all().first()));
    return DamagedSaves::setAsideIfDamaged<Game>(gamePrefix + chosen.id(), database) || activeDamaged;
}

/// Where a game keeps its saves, and the sentence that refuses a damaged one.
struct Keys {
    QString active;
    QString gamePrefix;
    QString reopen;
};

/// One write transaction of `store`: `load` above. A damaged save is set aside and refused
/// (DamagedSaves), so that the next opening starts the level fresh.
template <class Game, class Level>
Game open(TrainingStore &store, const std::optional<Level> &level, const Keys &keys)
{
    return DamagedSaves::refuseDamaged(
        store,
        [&] {
            return store.write([&](Database &database) {
                return load<Game>(level, keys.active, keys.gamePrefix, database);
            });
        },
        [&](Database &database) { return setAsideDamaged<Game>(level, keys.active, keys.gamePrefix, database); });
}

/// One write transaction of `store`: `save` above with `apply(storedGame, database)`. A
/// damaged save is set aside and refused (DamagedSaves).
template <class Game, class Apply>
Game play(TrainingStore &store, const Game &game, const Keys &keys, Apply &&apply)
{
    const QString key = keys.gamePrefix + game.level.id();
    return DamagedSaves::refuseDamaged(
        store,
        [&] {
            return store.write([&](Database &database) {
                const auto applyStored = [&](Game &stored) { return apply(stored, database); };
                return save(game, keys.gamePrefix, keys.reopen, database, applyStored);
            });
        },
        [&key](Database &database) { return DamagedSaves::setAsideIfDamaged<Game>(key, database); });
}

} // namespace kivora::LevelGameSaves
