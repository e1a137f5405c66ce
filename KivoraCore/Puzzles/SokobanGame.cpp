/*
 * Plays Sokoban on cells numbered row by row, with a history that serves undo, the last direction
 * and the checking of saves. `move` records where the player stood and where a box went; `undo`
 * reverses exactly that record. `fromJson` accepts a save only if replaying its history through
 * `move` reaches the stored position, so a change to the rules in `move` also decides which older
 * saves still load.
 */
#include "KivoraCore/Puzzles/SokobanGame.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <algorithm>

namespace kivora {

namespace {

bool isOpenCell(const SokobanLevel &level, int cell)
{
    return cell >= 0 && cell < level.width * level.height && !level.walls.contains(cell);
}

// A QSet has no dependable iteration order; sorting makes equal positions produce the same JSON.
QList<int> sortedCells(const QSet<int> &cells)
{
    QList<int> list(cells.begin(), cells.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

SokobanGame SokobanGame::fresh(const SokobanLevel &level, std::optional<int> bestSteps)
{
    SokobanGame game;
    game.id = QUuid::createUuid();
    game.level = level;
    game.player = level.initialPlayer;
    game.boxes = level.initialBoxes;
    game.bestSteps = bestSteps;
    return game;
}

std::optional<std::pair<SokobanDirection, bool>> SokobanGame::lastMove() const
{
    if (history.isEmpty())
        return std::nullopt;
    const Step &last = history.last();
    // The direction is not stored but read from the difference between cells. On a level 8 wide,
    // going from cell 11 to 19 gives 8, one row down.
    const int d = player - last.previousPlayer;
    const bool pushed = last.pushedBoxTo.has_value();
    if (d == 1)
        return std::pair{SokobanDirection::right, pushed};
    if (d == -1)
        return std::pair{SokobanDirection::left, pushed};
    if (d == level.width)
        return std::pair{SokobanDirection::down, pushed};
    if (d == -level.width)
        return std::pair{SokobanDirection::up, pushed};
    return std::nullopt;
}

bool SokobanGame::move(SokobanDirection direction)
{
    if (prize)
        return false;
    const std::optional<int> target = level.neighbour(player, direction);
    if (!target)
        return false;
    std::optional<int> pushedTo;
    if (boxes.contains(*target)) {
        pushedTo = level.neighbour(*target, direction);
        // The last reason to refuse a step is tested before `boxes` is touched, so a refused move
        // leaves the game unchanged. One box can be pushed, not two in a row.
        if (!pushedTo || boxes.contains(*pushedTo))
            return false;
        boxes.remove(*target);
        boxes.insert(*pushedTo);
    }
    // Has to be recorded before `player` changes, as the step keeps the cell being left.
    history.append({player, pushedTo});
    player = *target;
    return true;
}

bool SokobanGame::replaysFromStart() const
{
    SokobanGame replay = fresh(level);
    for (qsizetype i = 0; i < history.size(); ++i) {
        // Each step ends where the next one began, and the last ends at `player`. With recorded
        // cells 9 and 10 and the player now on 18, the targets are 10 and 18.
        const int target = i + 1 < history.size() ? history[i + 1].previousPlayer : player;
        const auto direction = std::find_if(allSokobanDirections.begin(), allSokobanDirections.end(),
                                            [&](SokobanDirection d) { return level.neighbour(replay.player, d) == target; });
        // Comparing the new record with the stored one also catches a wrong or invented
        // `pushedBoxTo`, which the player's path alone would not reveal.
        if (direction == allSokobanDirections.end() || !replay.move(*direction) || replay.history.last() != history[i])
            return false;
    }
    return replay.player == player && replay.boxes == boxes && (!prize || isSolved());
}

bool SokobanGame::undo()
{
    if (history.isEmpty())
        return false;
    const Step last = history.takeLast();
    if (last.pushedBoxTo) {
        boxes.remove(*last.pushedBoxTo);
        // A pushing player ends on the cell the box left, so the box returns to the player's
        // present cell, before the player steps back. After a push from 10 with the box going 11
        // to 12, undo puts the box on 11 and the player on 10.
        boxes.insert(player);
    }
    player = last.previousPlayer;
    // `move` refuses every step while a prize is set, so clearing it reopens the game.
    prize.reset();
    return true;
}

SokobanGame::Step SokobanGame::Step::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<int>("previousPlayer"), json.optional<int>("pushedBoxTo")};
}

QJsonValue SokobanGame::Step::toJson() const
{
    return Json::ObjectWriter().set("previousPlayer", previousPlayer).setOptional("pushedBoxTo", pushedBoxTo).object();
}

SokobanGame SokobanGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    SokobanGame game;
    game.id = json.required<QUuid>("id");
    game.level = json.required<SokobanLevel>("level");
    game.player = json.required<int>("player");
    // Read as a list first, because a set would silently merge duplicates; the size comparison
    // below rejects a save that names a box cell twice.
    const QList<int> boxes = json.required<QList<int>>("boxes");
    game.boxes = QSet<int>(boxes.begin(), boxes.end());
    game.prize = json.optional<GameRewardResult>("prize");
    game.bestSteps = json.optional<int>("bestSteps");
    game.revision = json.required<int>("revision");
    game.history = json.required<QList<Step>>("history");
    const bool fits = isOpenCell(game.level, game.player) && game.boxes.size() == game.level.initialBoxes.size()
        && boxes.size() == game.boxes.size() && !game.boxes.contains(game.player)
        && std::all_of(game.boxes.begin(), game.boxes.end(), [&](int box) { return isOpenCell(game.level, box); });
    // The replay runs only when the position itself fits the level.
    if (!fits || !game.replaysFromStart())
        throw DecodingError(json.path(), QStringLiteral("推箱子存档与关卡不符。"));
    return game;
}

QJsonValue SokobanGame::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("level", level)
        .set("player", player)
        .set("boxes", sortedCells(boxes))
        .setOptional("prize", prize)
        .setOptional("bestSteps", bestSteps)
        .set("revision", revision)
        .set("history", history)
        .object();
}

} // namespace kivora
