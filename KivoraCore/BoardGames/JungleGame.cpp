/*
 * Runs the animal game from a fixed opening and a list of moves, with no board or result kept
 * between calls. replay plays the list forward, looks for draws, and hands the position to
 * outcome, which asks destination for each possible step and yields either legal moves or a
 * finished game. apply accepts a move only if that replay lists it, then just appends it;
 * pageState reports the same replay. Decoding feeds stored moves through apply one by one, so each
 * is judged in the position it was played in.
 */
#include "KivoraCore/BoardGames/JungleGame.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "junqi-rules/GameError.h"

namespace kivora {

namespace {

// Column and row steps: up, down, left, right. This order is also the order of the targets in
// LegalMap.
constexpr int jungleDirections[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

QJsonValue jungleSideJson(Side side)
{
    return QString::fromStdString(rawValue(side));
}

} // namespace

// guestIsRed starts false, so the host is red and moves first.
JungleGame JungleGame::create()
{
    JungleGame game;
    game.id = QUuid::createUuid();
    game.created = Date::now();
    return game;
}

const std::array<JungleGame::Terrain, 63> &JungleGame::terrainMap()
{
    // Built on the first call and shared afterwards; callers get a reference to the one map.
    static const std::array<Terrain, 63> map = [] {
        std::array<Terrain, 63> terrain{};
        terrain.fill(Terrain::land);
        // Blue's den is column 3 of row 0, with traps at both sides (2, 4) and in front (10).
        // Red's den, 59, is the same spot in row 8.
        terrain[3] = Terrain::blueDen;
        for (const int cell : {2, 4, 10})
            terrain[cell] = Terrain::blueTrap;
        terrain[59] = Terrain::redDen;
        for (const int cell : {52, 58, 60})
            terrain[cell] = Terrain::redTrap;
        // Two lakes of two columns by three rows. Columns 0, 3 and 6 stay land, as do the rows
        // above and below, so a lake never touches the board edge.
        for (int row = 3; row <= 5; ++row) {
            for (const int column : {1, 2, 4, 5})
                terrain[column + 7 * row] = Terrain::river;
        }
        return terrain;
    }();
    return map;
}

const JungleGame::Board &JungleGame::openingBoard()
{
    static const Board board = [] {
        Board cells{};
        const std::pair<Animal, int> blueCells[] = {{Animal::rat, 14}, {Animal::cat, 12}, {Animal::dog, 8},
            {Animal::wolf, 18}, {Animal::leopard, 16}, {Animal::tiger, 6}, {Animal::lion, 0}, {Animal::elephant, 20}};
        for (const auto &[animal, cell] : blueCells) {
            cells[cell] = Beast{Side::blue, animal};
            // Red stands half a turn round from blue: the blue rat on 14 (column 0, row 2) puts
            // the red one on 48 (column 6, row 6).
            cells[62 - cell] = Beast{Side::red, animal};
        }
        return cells;
    }();
    return board;
}

// Judges one step by a fixed order of tests: board edge, river, own den, empty cell, own beast,
// shoreline, trap, rank. Earlier tests override later ones, so moving one changes the rules. It
// does not check whose turn it is.
std::optional<int> JungleGame::destination(int dc, int dr, int from, const Beast &beast, const Board &board)
{
    const std::array<Terrain, 63> &terrain = terrainMap();
    int column = from % 7 + dc;
    int row = from / 7 + dr;
    if (column < 0 || column > 6 || row < 0 || row > 8)
        return std::nullopt;
    int target = column + 7 * row;
    if (terrain[target] == Terrain::river && beast.animal != Animal::rat) {
        if (beast.animal != Animal::lion && beast.animal != Animal::tiger)
            return std::nullopt;
        // Lion and tiger leap in a straight line to the first land cell: from 15 downwards over
        // 22, 29 and 36 to 43. A beast of either side in the water on that path stops the leap.
        // The loop needs no edge test because land surrounds each lake.
        while (terrain[target] == Terrain::river) {
            if (board[target])
                return std::nullopt;
            column += dc;
            row += dr;
            target = column + 7 * row;
        }
    }
    const Terrain ownDen = beast.side == Side::red ? Terrain::redDen : Terrain::blueDen;
    // A beast may not enter its own den, even when it is empty.
    if (terrain[target] == ownDen)
        return std::nullopt;
    const std::optional<Beast> &defender = board[target];
    // Moves to empty cells end here, so the rat can enter and leave the water freely; the tests
    // below concern captures only.
    if (!defender)
        return target;
    if (defender->side == beast.side)
        return std::nullopt;
    // No capture crosses the shoreline: a rat in the river cannot take an elephant on land, nor a
    // rat on land one in the water. A leap starts and ends on land, so it passes.
    if ((terrain[from] == Terrain::river) != (terrain[target] == Terrain::river))
        return std::nullopt;
    const Terrain ownTrap = beast.side == Side::red ? Terrain::redTrap : Terrain::blueTrap;
    // A defender standing in the attacker's trap loses its rank. This comes before the rank tests,
    // so here even an elephant may take a rat.
    if (terrain[target] == ownTrap)
        return target;
    if (beast.animal == Animal::rat && defender->animal == Animal::elephant)
        return target;
    if (beast.animal == Animal::elephant && defender->animal == Animal::rat)
        return std::nullopt;
    // Equal ranks may capture each other; the enum values 1 to 8 serve as ranks.
    if (int(beast.animal) >= int(defender->animal))
        return target;
    return std::nullopt;
}

// Decides in order: den taken, no legal move, draw, play on. A finished game carries an empty
// legal map, and a draw has a result but no winner.
JungleGame::Replay JungleGame::outcome(const Board &board, Side toMove, const std::optional<QString> &drawText)
{
    const Side other = opponentOf(toMove);
    const int ownDen = toMove == Side::red ? 59 : 3;
    // Only the den of the side to move is examined, since the opponent made the last move and a
    // beast cannot enter its own den.
    if (board[ownDen] && board[ownDen]->side == other)
        return Replay{{}, other, QString::fromStdString(titleOf(other)) + QStringLiteral("占领兽穴获胜")};
    LegalMap legal;
    bool hasAnimal = false;
    for (int cell = 0; cell < 63; ++cell) {
        if (!board[cell] || board[cell]->side != toMove)
            continue;
        hasAnimal = true;
        std::vector<int> targets;
        for (const auto &direction : jungleDirections) {
            if (const std::optional<int> target = destination(direction[0], direction[1], cell, *board[cell], board))
                targets.push_back(*target);
        }
        if (!targets.empty())
            legal.emplace(cell, std::move(targets));
    }
    // The draw text counts only while the side to move can still move; a blocked or wiped-out side
    // loses even if a draw was due.
    if (!legal.empty()) {
        if (drawText)
            return Replay{{}, std::nullopt, drawText};
        return Replay{std::move(legal), std::nullopt, std::nullopt};
    }
    const QString title = QString::fromStdString(titleOf(other));
    // hasAnimal separates the two losses: beasts left but stuck, or none left at all.
    return Replay{{}, other, title + (hasAnimal ? QStringLiteral("获胜，对方无棋可走") : QStringLiteral("吃光对方棋子获胜"))};
}

JungleGame::Board JungleGame::board() const
{
    Board cells = openingBoard();
    for (const Move &move : moves) {
        // Moves are carried out without checking; a capture is simply the overwriting of the
        // target cell.
        cells[move.to] = cells[move.from];
        cells[move.from].reset();
    }
    return cells;
}

JungleGame::Replay JungleGame::replay() const
{
    Board cells = openingBoard();
    size_t quiet = 0;
    for (const Move &move : moves) {
        // Must look at the target before the next line overwrites it. quiet counts single moves by
        // both sides since the last capture.
        quiet = cells[move.to] ? 0 : quiet + 1;
        cells[move.to] = cells[move.from];
        cells[move.from].reset();
    }
    const Side toMove = moves.size() % 2 == 0 ? Side::red : Side::blue;
    // Walk back over the capture-free stretch; every second step has the same side to move.
    Board earlier = cells;
    // The present position is the first occurrence.
    int occurrences = 1;
    // Stopping at the last capture loses nothing: earlier boards held more beasts and cannot equal
    // this one. It also keeps the undo below exact, as a captured beast could not be put back.
    for (size_t undone = 1; undone <= quiet; ++undone) {
        const Move &move = moves[moves.size() - undone];
        earlier[move.from] = earlier[move.to];
        earlier[move.to].reset();
        // If both sides step out and back twice, the board matches after 4 and 8 undone moves,
        // making three occurrences. The count rises only when the boards are equal.
        if (undone % 2 == 0 && earlier == cells && ++occurrences == 3)
            return outcome(cells, toMove, QStringLiteral("三次重复局面，和棋"));
    }
    if (quiet >= 100)
        return outcome(cells, toMove, QStringLiteral("连续一百步未吃子，和棋"));
    return outcome(cells, toMove, std::nullopt);
}

void JungleGame::apply(bool guest, bool opponentSeated, const Command &command)
{
    JunqiRules::ensure(opponentSeated, "请等待对方入座。");
    // Taken before the command is sorted, as both branches need to know whether the game has
    // ended.
    const Replay current = replay();
    if (command.type != "move") {
        const bool canUndo = !current.result && !moves.empty();
        // The next game swaps the sides and gets its own id and date.
        applyBoardRequest(*this, command, guest, canUndo, [this] {
            JungleGame next = create();
            next.guestIsRed = !guestIsRed;
            return next;
        });
        return;
    }
    // While a request is open, no move is accepted.
    JunqiRules::ensure(!current.result && !pending, "当前不能走棋。");
    const Side toMove = moves.size() % 2 == 0 ? Side::red : Side::blue;
    JunqiRules::ensure(sideOf(guest) == toMove, "请等待轮到你走棋。");
    bool legal = false;
    const std::optional<int> from = Command::squareOf(command.from);
    const std::optional<int> to = Command::squareOf(command.to);
    if (from && to) {
        // The map holds only cells of the side to move, so an empty cell, an opposing beast and a
        // beast with no way out all fail this lookup.
        const auto found = current.legal.find(*from);
        legal = found != current.legal.end()
            && std::find(found->second.begin(), found->second.end(), *to) != found->second.end();
    }
    JunqiRules::ensure(legal, "请选择己方棋子和它能到达的格子。");
    // Nothing else is updated: the next replay finds any win or draw this move caused.
    moves.push_back(Move{*from, *to});
}

QJsonObject JungleGame::pageState(bool guest, bool opponentSeated) const
{
    const Replay current = replay();
    QJsonArray opening;
    // Empty cells are sent as null so that the array index remains the cell number.
    for (const std::optional<Beast> &beast : openingBoard())
        opening.append(beast ? beast->toJson() : QJsonValue(QJsonValue::Null));
    QJsonArray terrain;
    for (const Terrain cell : terrainMap())
        terrain.append(Json::encode(cell));
    QJsonObject legal;
    // JSON object keys are text, hence the number conversion. The moves are those of the side to
    // move, whichever side is viewing.
    for (const auto &[cell, targets] : current.legal)
        legal.insert(QString::number(cell), Json::encode(targets));
    QJsonObject game{
        {"id", uuidText(id)},
        {"opening", opening},
        {"terrain", terrain},
        {"moves", Json::encode(moves)},
        {"legal", legal},
        {"turn", moves.size() % 2 == 0 ? "red" : "blue"},
        {"phase", current.result ? "finished" : opponentSeated ? "playing" : "waiting"},
    };
    if (current.result) {
        game.insert("result", *current.result);
        // A result without a winner is a draw.
        game.insert("winner", current.winner ? jungleSideJson(*current.winner) : QJsonValue(QStringLiteral("draw")));
    }
    if (pending)
        game.insert("pending", QJsonObject{{"kind", pending->kindWord()}, {"side", jungleSideJson(sideOf(pending->guest))}});
    return QJsonObject{{"you", jungleSideJson(sideOf(guest))}, {"game", game}};
}

JungleGame::Beast JungleGame::Beast::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    const QString side = json.required<QString>("side");
    const std::optional<Side> parsed = sideFromRaw(side.toStdString());
    // An unknown side is reported with the path of its key.
    if (!parsed)
        throw DecodingError(JsonPath().key(u"side"), "Unknown raw value \"" + side + "\".");
    return {*parsed, json.required<Animal>("animal")};
}

QJsonValue JungleGame::Beast::toJson() const
{
    return QJsonObject{{"side", jungleSideJson(side)}, {"animal", Json::encode(animal)}};
}

// Cell numbers are taken as they come; when a game is decoded, apply refuses those missing from
// the legal map.
JungleGame::Move JungleGame::Move::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<int>("from"), json.required<int>("to")};
}

QJsonValue JungleGame::Move::toJson() const
{
    return Json::ObjectWriter().set("from", from).set("to", to).object();
}

JungleGame JungleGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    JungleGame stored;
    stored.id = json.required<QUuid>("id");
    stored.created = json.required<Date>("created");
    stored.guestIsRed = json.required<bool>("guestIsRed");
    stored.moves = json.required<std::vector<Move>>("moves");
    stored.pending = json.optional<BoardRequest>("pending");

    JungleGame replayed = stored;
    replayed.moves.clear();
    // A stored request would make apply refuse every replayed move, so only the copy drops it; the
    // returned game keeps it.
    replayed.pending.reset();
    for (const Move &move : stored.moves) {
        Command command;
        command.type = "move";
        command.from = move.from;
        command.to = move.to;
        const bool redToMove = replayed.moves.size() % 2 == 0;
        // Chooses the sender to suit the turn: with guestIsRed false, the first move goes to the
        // host as red, the second to the guest as blue.
        replayed.apply(replayed.guestIsRed == redToMove, true, command);
    }
    return stored;
}

QJsonValue JungleGame::toJson() const
{
    // Neither winner nor result is written, since replay gives both from the moves.
    return Json::ObjectWriter()
        .set("id", id)
        .set("created", created)
        .set("guestIsRed", guestIsRed)
        .set("moves", moves)
        .setOptional("pending", pending)
        .object();
}

} // namespace kivora
