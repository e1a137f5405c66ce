/*
 * Moves the pieces of one sliding-block game, records each move and checks saved games. Footprints
 * are bit masks with one bit per cell, so collisions are found with a single AND. slideDistance
 * walks a piece cell by cell, slide applies that distance and logs one Step per cell, and undo
 * pops one Step. Loading trusts neither the anchors nor the history: fromJson checks the layout
 * first, then replaysFromStart plays the history again through slide, so a change to the move
 * rules also changes which saved games load.
 */
#include "KivoraCore/Puzzles/HuarongGame.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <algorithm>


namespace kivora {

namespace {

bool fitsOnBoard(HuarongPiece piece, int anchor)
{
    const int column = anchor % HuarongGame::columns;
    const int row = anchor / HuarongGame::columns;
    // The column test keeps a wide piece from wrapping: width 2 at anchor 3 would need columns 3
    // and 4, and its mask would run into the next row.
    return anchor >= 0 && column + huarongWidth(piece) <= HuarongGame::columns
        && row + huarongHeight(piece) <= HuarongGame::rows;
}

/// Whether the anchors place ten pieces on the board without overlap.
bool isLegalLayout(const std::array<int, 10> &anchors)
{
    quint32 occupied = 0;
    for (HuarongPiece piece : allHuarongPieces) {
        const int anchor = anchors[size_t(piece)];
        // Must come before footprint, whose shift is undefined for a negative anchor.
        if (!fitsOnBoard(piece, anchor))
            return false;
        const quint32 cells = HuarongGame::footprint(piece, anchor);
        if (occupied & cells)
            return false;
        occupied |= cells;
    }
    return true;
}

} // namespace

HuarongGame HuarongGame::fresh(const HuarongLevel &level, std::optional<int> bestSteps)
{
    HuarongGame game;
    game.id = QUuid::createUuid();
    game.level = level;
    game.bestSteps = bestSteps;
    game.anchors = level.anchors;
    return game;
}

quint32 HuarongGame::footprint(HuarongPiece piece, int anchor)
{
    const quint32 row = huarongWidth(piece) == 2 ? 0b11u : 0b1u;
    // A tall piece repeats its row four bits higher. Cao Cao at 13 is 0b110011 shifted by 13,
    // which covers cells 13, 14, 17 and 18.
    const quint32 shape = huarongHeight(piece) == 2 ? row | (row << columns) : row;
    return shape << anchor;
}

quint32 HuarongGame::occupancy(std::optional<HuarongPiece> except) const
{
    quint32 mask = 0;
    for (HuarongPiece piece : allHuarongPieces) {
        if (piece != except)
            mask |= footprint(piece, anchor(piece));
    }
    return mask;
}

int HuarongGame::slideDistance(HuarongPiece piece, HuarongDirection direction) const
{
    if (isSolved())
        return 0;
    // The moving piece is left out, or its own old cells would block its first step.
    const quint32 others = occupancy(piece);
    const int dx = huarongDx(direction);
    const int dy = huarongDy(direction);
    int column = anchor(piece) % columns + dx;
    int row = anchor(piece) / columns + dy;
    int distance = 0;
    while (column >= 0 && column + huarongWidth(piece) <= columns && row >= 0
           && row + huarongHeight(piece) <= rows) {
        const int next = row * columns + column;
        if (footprint(piece, next) & others)
            break;
        ++distance;
        // Without this stop a slide to the right from 12 could run past the exit to 14 and leave
        // the game unsolved.
        if (piece == HuarongPiece::caoCao && next == exitAnchor)
            break;
        column += dx;
        row += dy;
    }
    return distance;
}

int HuarongGame::slide(HuarongPiece piece, HuarongDirection direction, int cells)
{
    const int distance = std::min(cells, slideDistance(piece, direction));
    const int offset = huarongDy(direction) * columns + huarongDx(direction);
    for (int i = 0; i < distance; ++i) {
        // The old anchor is logged before it changes. Two cells down from 5 log 5 and 9 and end at
        // 13, so undo goes back one cell at a time.
        history.append({piece, anchor(piece)});
        anchors[size_t(piece)] += offset;
    }
    // A negative cells value makes distance negative; the loop is then skipped and 0 is returned.
    return std::max(distance, 0);
}

bool HuarongGame::replaysFromStart() const
{
    // Where each step left its piece: the start of that piece's next step, else its anchor now.
    std::array<int, 10> after = anchors;
    QList<int> targets(history.size());
    // Steps store only where they began, so the targets are worked out backwards. For a piece now
    // at 13 with steps from 5 and 9, the later target is 13 and the earlier one 9.
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        targets[i] = after[size_t(history[i].piece)];
        after[size_t(history[i].piece)] = history[i].previous;
    }
    HuarongGame replay = fresh(level);
    for (qsizetype i = 0; i < history.size(); ++i) {
        const Step &step = history[i];
        const auto direction = std::find_if(allHuarongDirections.begin(), allHuarongDirections.end(), [&](auto d) {
            return step.previous + huarongDy(d) * columns + huarongDx(d) == targets[i];
        });
        // An anchor difference alone can mislead: 4 to 3 looks like a step left but crosses a row
        // edge, and slide refuses it. As slide also refuses moves on a solved board, no step may
        // follow the win.
        if (replay.anchor(step.piece) != step.previous || direction == allHuarongDirections.end()
            || replay.slide(step.piece, *direction, 1) != 1)
            return false;
    }
    // The comparison also catches a piece whose anchor differs from the start although no step
    // moved it.
    return replay.anchors == anchors && (!prize || isSolved());
}

bool HuarongGame::undo()
{
    if (history.isEmpty())
        return false;
    const Step last = history.takeLast();
    anchors[size_t(last.piece)] = last.previous;
    // A prize left on an unsolved board would make replaysFromStart fail when the game is loaded.
    prize.reset();
    return true;
}

HuarongGame::Step HuarongGame::Step::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    const qint64 piece = json.required<qint64>("piece");
    // Checked before the cast because the piece indexes ten-element arrays during the replay.
    if (piece < 0 || piece >= huarongPieceCount)
        throw DecodingError(json.path(), QStringLiteral("Cannot initialize HuarongPiece from invalid Int value %1").arg(piece));
    return {HuarongPiece(piece), json.required<int>("previous")};
}

QJsonValue HuarongGame::Step::toJson() const
{
    return Json::ObjectWriter().set("piece", int(piece)).set("previous", previous).object();
}

HuarongGame HuarongGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    HuarongGame game;
    game.id = json.required<QUuid>("id");
    game.level = json.required<HuarongLevel>("level");
    game.prize = json.optional<GameRewardResult>("prize");
    game.bestSteps = json.optional<int>("bestSteps");
    game.revision = json.required<int>("revision");
    const QList<int> anchors = json.required<QList<int>>("anchors");
    // The copy below writes into a fixed array of ten, so a longer list must be refused first.
    if (anchors.size() != huarongPieceCount)
        throw DecodingError(json.path(), QStringLiteral("华容道棋子的位置不完整。"));
    std::copy(anchors.begin(), anchors.end(), game.anchors.begin());
    if (!isLegalLayout(game.anchors))
        throw DecodingError(json.path(), QStringLiteral("华容道棋子的位置不合规则。"));
    game.history = json.required<QList<Step>>("history");
    if (!game.replaysFromStart())
        throw DecodingError(json.path(), QStringLiteral("华容道存档的步骤与关卡不符。"));
    return game;
}

QJsonValue HuarongGame::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("level", level)
        .setOptional("prize", prize)
        .setOptional("bestSteps", bestSteps)
        .set("revision", revision)
        .set("anchors", QList<int>(anchors.begin(), anchors.end()))
        .set("history", history)
        .object();
}

} // namespace kivora
