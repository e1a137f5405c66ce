/*
 * Keeps a game of Go as its list of moves and derives the board, the earlier boards and the
 * encoded moves from that list. Commands enter through apply, which checks phase and turn,
 * refreshes the cached replay, tries the stone with place, refuses a board seen before and appends
 * through record. Two passes in a row open a review, where dead stones are marked until both sides
 * confirm and score settles the result. The cache is used while replayIsCurrent holds; otherwise
 * readers work from the moves. Loading plays the stored moves again through apply and takes over
 * the cache that run built.
 */
#include "KivoraCore/BoardGames/GoGame.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "junqi-rules/GameError.h"

#include <QJsonDocument>

#include <algorithm>
#include <array>

namespace kivora {

namespace {

QString goStoneWord(GoGame::Stone stone)
{
    return stone == GoGame::Stone::black ? QStringLiteral("black") : QStringLiteral("white");
}

// These characters go into the stored resignation text, which validateRecord rebuilds and
// compares, so changing them makes saved resigned games fail to load.
QString goStoneCharacter(GoGame::Stone stone)
{
    return stone == GoGame::Stone::black ? QStringLiteral("黑") : QStringLiteral("白");
}

/// A fixed random key of a stone on a point (splitmix64 of both); a board's hash is the XOR
/// of the keys of its stones.
std::uint64_t stoneKey(int point, GoGame::Stone stone)
{
    // Each point and colour gives a different non-zero seed: point 0 gives 1 or 2, point 1 gives 3
    // or 4. A zero seed would stay zero through the mixing, and that stone would not show in the
    // hash.
    std::uint64_t key = (std::uint64_t(point) * 2 + (stone == GoGame::Stone::black ? 1 : 2)) * 0x9E3779B97F4A7C15ULL;
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ULL;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBULL;
    return key ^ (key >> 31);
}

// The empty board hashes to 0, the value bringReplayUpToDate puts in `seen` for it. The hash built
// there stone by stone must agree with this one, so both use stoneKey.
std::uint64_t boardHash(const std::vector<std::optional<GoGame::Stone>> &cells)
{
    std::uint64_t hash = 0;
    for (size_t point = 0; point < cells.size(); ++point) {
        if (cells[point])
            hash ^= stoneKey(int(point), *cells[point]);
    }
    return hash;
}

/// The four neighbours of `point` on a board of `size`, -1 where the board ends.
std::array<int, 4> neighboursOf(int point, int size)
{
    const int row = point / size;
    const int column = point % size;
    return {row > 0 ? point - size : -1, row + 1 < size ? point + size : -1, column > 0 ? point - 1 : -1,
            column + 1 < size ? point + 1 : -1};
}

/// Whether the string of stones at `point` has a liberty; stops at the first one found, so
/// a move next to a long string rarely walks all of it.
bool breathes(int point, int size, const std::vector<std::optional<GoGame::Stone>> &cells)
{
    // `point` must hold a stone. Points are marked visited when pushed, so a stone enters the
    // frontier once.
    const std::optional<GoGame::Stone> content = cells[point];
    std::vector<bool> visited(cells.size(), false);
    std::vector<int> frontier{point};
    visited[point] = true;
    while (!frontier.empty()) {
        const int at = frontier.back();
        frontier.pop_back();
        for (const int next : neighboursOf(at, size)) {
            if (next < 0 || visited[next])
                continue;
            if (!cells[next])
                return true;
            if (cells[next] == content) {
                visited[next] = true;
                frontier.push_back(next);
            }
        }
    }
    return false;
}

} // namespace

GoGame GoGame::create(GoBoardSize size)
{
    GoGame game;
    game.id = QUuid::createUuid();
    game.created = Date::now();
    game.size = size;
    return game;
}

GoGame::Position GoGame::position() const
{
    if (replayIsCurrent())
        return replay.board;
    // A stale cache means replaying from the empty board. Passes place nothing but still take an
    // index, which keeps even indexes black and odd ones white.
    Position board{width(), std::vector<std::optional<Stone>>(size_t(width() * width()))};
    for (size_t index = 0; index < moves.size(); ++index) {
        const Move &move = moves[index];
        if (!move.point)
            continue;
        board.cells[*move.point] = index % 2 == 0 ? Stone::black : Stone::white;
        for (const int captured : move.captures)
            board.cells[captured].reset();
    }
    return board;
}

// Works for empty points too, since an empty cell equals another empty cell. Around a string the
// border mixes liberties and opposing stones; around an empty region it holds stones alone.
GoGame::Group GoGame::group(int point, int size, const std::vector<std::optional<Stone>> &cells)
{
    Group found;
    const std::optional<Stone> content = cells[point];
    std::vector<int> frontier{point};
    found.region.insert(point);
    while (!frontier.empty()) {
        const int at = frontier.back();
        frontier.pop_back();
        const int row = at / size;
        const int column = at % size;
        const int neighbours[4][2] = {{row - 1, column}, {row + 1, column}, {row, column - 1}, {row, column + 1}};
        for (const auto &neighbour : neighbours) {
            if (neighbour[0] < 0 || neighbour[0] >= size || neighbour[1] < 0 || neighbour[1] >= size)
                continue;
            const int next = neighbour[0] * size + neighbour[1];
            if (cells[next] == content) {
                if (found.region.insert(next).second)
                    frontier.push_back(next);
            } else {
                found.border.insert(next);
            }
        }
    }
    return found;
}

// Plays one stone on a copy of the board, leaving the caller's untouched. It does not check whose
// turn it is or whether the board occurred before; callers do that.
std::pair<GoGame::Position, GoGame::Move> GoGame::place(Stone stone, int point, const Position &position)
{
    const int n = position.size;
    JunqiRules::ensure(point >= 0 && point < n * n, "请选择棋盘上的交叉点。");
    JunqiRules::ensure(!position.cells[point], "这里已经有棋子。");
    Position next = position;
    next.cells[point] = stone;
    std::vector<int> captures;
    for (const int at : neighboursOf(point, n)) {
        // Two neighbours can belong to the same string; the search in `captures` keeps its stones
        // from being listed twice.
        if (at < 0 || next.cells[at] != other(stone) || std::find(captures.begin(), captures.end(), at) != captures.end())
            continue;
        if (!breathes(at, n, next.cells)) {
            const Group string = group(at, n, next.cells);
            captures.insert(captures.end(), string.region.begin(), string.region.end());
        }
    }
    for (const int captured : captures)
        next.cells[captured].reset();
    // This must follow the removal of captures: a stone that fills its own last liberty is legal
    // when taking opposing stones frees a point beside it.
    JunqiRules::ensure(breathes(point, n, next.cells), "此处落子后无气，属于禁入点。");
    // The sorted order is relied on elsewhere: validateRecord compares stored moves with replayed
    // ones, and std::includes needs it in computerAcceptsDeadStones.
    std::sort(captures.begin(), captures.end());
    return {next, Move{point, captures, false}};
}

bool GoGame::repeatsEarlierPosition(const std::vector<std::optional<Stone>> &cells) const
{
    // A board whose hash no earlier board had cannot be one of them; a hash that matches is
    // checked against the boards themselves.
    if (replayIsCurrent() && !std::binary_search(replay.seen.begin(), replay.seen.end(), boardHash(cells)))
        return false;
    return replaysToEarlierPosition(cells);
}

// The comparison looks at the stones alone, not at who moves next. Passes are skipped because they
// leave the board as it was.
bool GoGame::replaysToEarlierPosition(const std::vector<std::optional<Stone>> &cells) const
{
    // Only a board with as many stones as `cells` can equal it, so most earlier boards are
    // passed over without comparing them point by point.
    const auto stones = std::count_if(cells.begin(), cells.end(),
                                      [](const std::optional<Stone> &cell) { return cell.has_value(); });
    std::vector<std::optional<Stone>> board(size_t(width() * width()));
    qsizetype onBoard = 0;
    // The empty board precedes the first move, so it counts as an earlier position even though the
    // loop below does not compare it.
    if (stones == 0)
        return true;
    for (size_t index = 0; index < moves.size(); ++index) {
        const Move &move = moves[index];
        if (!move.point)
            continue;
        std::optional<Stone> &placed = board[*move.point];
        // `onBoard` must be adjusted before the cell is overwritten, as it depends on whether the
        // cell was empty. Captures are subtracted the same way, so it equals the number of
        // occupied cells when the boards are compared.
        onBoard += placed ? 0 : 1;
        placed = index % 2 == 0 ? Stone::black : Stone::white;
        for (const int captured : move.captures) {
            onBoard -= board[captured] ? 1 : 0;
            board[captured].reset();
        }
        if (onBoard == stones && board == cells)
            return true;
    }
    return false;
}

// The cell count rejects a cache that was not built yet, even with no moves, and one for another
// board size. Moves before the last are not compared, so code that edits `moves` must change its
// length or its last entry, or reset the cache itself.
bool GoGame::replayIsCurrent() const
{
    return replay.moveCount == moves.size() && replay.board.cells.size() == size_t(width() * width())
        && (moves.empty() ? !replay.last.has_value() : replay.last == moves.back());
}

void GoGame::bringReplayUpToDate()
{
    if (replayIsCurrent())
        return;
    // Built aside and moved in at the end, so `replay` stays as it was until the new one is
    // complete.
    Replay built;
    built.board = Position{width(), std::vector<std::optional<Stone>>(size_t(width() * width()))};
    built.seen.push_back(0); // the empty board
    for (size_t index = 0; index < moves.size(); ++index) {
        const Move &move = moves[index];
        if (!move.point)
            continue;
        const Stone stone = index % 2 == 0 ? Stone::black : Stone::white;
        built.board.cells[*move.point] = stone;
        built.hash ^= stoneKey(*move.point, stone);
        for (const int captured : move.captures) {
            // The key of the captured stone's own colour is XORed a second time, which cancels it
            // from the hash.
            if (const std::optional<Stone> taken = built.board.cells[captured])
                built.hash ^= stoneKey(captured, *taken);
            built.board.cells[captured].reset();
        }
        built.seen.push_back(built.hash);
    }
    // repeatsEarlierPosition searches this list with binary_search, so it must be sorted; record
    // keeps it so afterwards.
    std::sort(built.seen.begin(), built.seen.end());
    // `replay` is still stale here, so movesJson encodes the whole list rather than returning the
    // old array.
    built.encodedMoves = movesJson();
    built.movesText = QJsonDocument(built.encodedMoves).toJson(QJsonDocument::Compact);
    built.moveCount = moves.size();
    if (!moves.empty())
        built.last = moves.back();
    replay = std::move(built);
}

QJsonArray GoGame::movesJson() const
{
    return replayIsCurrent() ? replay.encodedMoves : Json::encode(moves).toArray();
}

QByteArray GoGame::movesText() const
{
    return replayIsCurrent() ? replay.movesText : QJsonDocument(movesJson()).toJson(QJsonDocument::Compact);
}

// Extends the cache and the move list together, so the cache must be current on entry; apply
// ensures this. For a pass, `next` is the cached board itself and is left alone.
void GoGame::record(Move move, const Position &next)
{
    if (move.point) {
        replay.hash = boardHash(next.cells);
        replay.seen.insert(std::upper_bound(replay.seen.begin(), replay.seen.end(), replay.hash), replay.hash);
        replay.board = next;
    }
    const QJsonValue encoded = move.toJson();
    replay.encodedMoves.append(encoded);
    // "[…]" becomes "[…,{move}]".
    replay.movesText.chop(1);
    // After the chop, a list with no moves is just "[", so size 1 means this is the first move and
    // needs no comma.
    if (replay.movesText.size() > 1)
        replay.movesText.append(',');
    replay.movesText.append(QJsonDocument(encoded.toObject()).toJson(QJsonDocument::Compact)).append(']');
    moves.push_back(std::move(move));
    // With the count and last move updated, replayIsCurrent holds again and the next move needs no
    // full replay.
    replay.moveCount = moves.size();
    replay.last = moves.back();
}

void GoGame::apply(bool guest, bool opponentSeated, const Command &command)
{
    JunqiRules::ensure(opponentSeated, "请等待对方入座。");
    const Stone sender = stoneOf(guest);
    if (command.type == "place" || command.type == "pass") {
        JunqiRules::ensure(!result && !pending && !review, "当前不能落子或停着。");
        JunqiRules::ensure(sender == toMove(), "请等待轮到你。");
        bringReplayUpToDate();
        if (command.type == "pass") {
            // A pass ends play if the move before it was a pass that did not itself end play.
            // After pass, pass, resumePlay, one more pass therefore does not reopen the review; a
            // second one does.
            const bool endsPlay = !moves.empty() && !moves.back().point && !moves.back().endsPlay;
            record(Move{std::nullopt, {}, endsPlay}, replay.board);
            if (endsPlay)
                review = Review{};
            return;
        }
        JunqiRules::ensure(command.to.has_value(), "请选择落子位置。");
        const int n = width();
        // The range is tested before the cast to int and before the board is indexed.
        JunqiRules::ensure(*command.to >= 0 && *command.to < n * n, "请选择棋盘上的交叉点。");
        auto [next, move] = place(sender, int(*command.to), replay.board);
        JunqiRules::ensure(!repeatsEarlierPosition(next.cells), "这步会重复先前盘面，不能落子。");
        record(std::move(move), next);
        return;
    }
    if (command.type == "markDead" || command.type == "confirmScore" || command.type == "resumePlay") {
        applyReviewCommand(sender, command);
        return;
    }
    if (command.type == "resign") {
        JunqiRules::ensure(!result && !pending, "当前不能认输。");
        // A game can be resigned during the review, but its review must go: validateRecord refuses
        // a resigned game that still has one.
        review.reset();
        winner = other(sender);
        result = goStoneCharacter(sender) + QStringLiteral("方认输，") + goStoneCharacter(other(sender)) + QStringLiteral("胜");
        return;
    }
    const bool canUndo = !result && !review && !moves.empty();
    // Remaining commands go to the shared request handling. The lambda supplies a new game of the
    // same size with the colours swapped.
    applyBoardRequest(*this, command, guest, canUndo, [this] {
        GoGame next = create(size);
        next.guestIsBlack = !guestIsBlack;
        return next;
    });
}

void GoGame::applyReviewCommand(Stone sender, const Command &command)
{
    JunqiRules::ensure(!result && !pending && review.has_value(), "当前未在确认数子。");
    if (command.type == "resumePlay") {
        // Marks and confirmations are dropped, while the pass that ended play stays in `moves`
        // with its flag.
        review.reset();
        return;
    }
    if (command.type == "markDead") {
        const Position board = position();
        const int n = width();
        const bool onStone = command.to && *command.to >= 0 && *command.to < n * n && board.cells[*command.to];
        JunqiRules::ensure(onStone, "请点选要标记或恢复的棋子。");
        const int point = int(*command.to);
        const Group string = group(point, n, board.cells);
        // Marks are added and removed by whole strings, so the clicked point speaks for its entire
        // string.
        if (review->dead.contains(point)) {
            for (const int stone : string.region)
                review->dead.erase(stone);
        } else {
            review->dead.insert(string.region.begin(), string.region.end());
        }
        // Changed marks void earlier confirmations, so both sides confirm the same set of dead
        // stones.
        review->confirmed.clear();
        return;
    }
    // insert reports false when this side has already confirmed, which refuses the repeated
    // command.
    JunqiRules::ensure(review->confirmed.insert(sender).second, "你已确认，请等待对方。");
    if (review->confirmed.size() < 2)
        return;
    const Score counted = score(review->dead, position());
    // With counts 185 and 176, lead is 4.5 and margin 0.75, so black wins; with 184 and 177, lead
    // is 3.5 and margin -0.25, so white wins. Shared points cancel out of the difference, so lead
    // is a multiple of 0.5 and margin cannot be zero.
    const double lead = (counted.blackCount - counted.whiteCount) * 0.5;
    const double margin = lead - 3.75;
    result = (margin > 0 ? QStringLiteral("黑胜 ") : QStringLiteral("白胜 ")) + QString::number(std::abs(margin))
        + QStringLiteral(" 子");
    winner = lead > 3.75 ? Stone::black : Stone::white;
}

GoGame::Score GoGame::score(const std::set<int> &dead, const Position &position)
{
    // Dead stones come off first, so their points join the surrounding empty region and can become
    // territory.
    std::vector<std::optional<Stone>> cells = position.cells;
    for (const int point : dead)
        cells[point].reset();
    const int n = position.size;
    Score counted;
    std::vector<bool> counted_region(cells.size(), false);
    double shared = 0;
    double blackStones = 0;
    double whiteStones = 0;
    for (int point = 0; point < n * n; ++point) {
        if (cells[point]) {
            (*cells[point] == Stone::black ? blackStones : whiteStones) += 1;
            continue;
        }
        if (counted_region[point])
            continue;
        const Group region = group(point, n, cells);
        bool touchesBlack = false;
        bool touchesWhite = false;
        for (const int at : region.border) {
            touchesBlack |= cells[at] == Stone::black;
            touchesWhite |= cells[at] == Stone::white;
        }
        // A region touching both colours, or neither as on an empty board, is split evenly: 5 such
        // points add 2.5 to each side. The two counts therefore add up to the number of points on
        // the board.
        for (const int at : region.region) {
            counted_region[at] = true;
            if (touchesBlack && !touchesWhite)
                counted.blackTerritory.push_back(at);
            else if (touchesWhite && !touchesBlack)
                counted.whiteTerritory.push_back(at);
            else
                shared += 1;
        }
    }
    // Points arrive region by region, and regions can interleave, so the lists need sorting.
    std::sort(counted.blackTerritory.begin(), counted.blackTerritory.end());
    std::sort(counted.whiteTerritory.begin(), counted.whiteTerritory.end());
    counted.blackCount = blackStones + double(counted.blackTerritory.size()) + shared * 0.5;
    counted.whiteCount = whiteStones + double(counted.whiteTerritory.size()) + shared * 0.5;
    return counted;
}

QJsonObject GoGame::pageState(bool guest, bool opponentSeated) const
{
    // The phase is chosen in order: a result outranks a review, and a review outranks the question
    // whether the opponent is seated. The score sent during a review follows the current marks and
    // is not yet final.
    QJsonObject game{
        {"id", uuidText(id)},
        {"size", width()},
        {"moves", movesJson()},
        {"turn", goStoneWord(toMove())},
        {"phase", result ? "finished" : review ? "scoring" : opponentSeated ? "playing" : "waiting"},
    };
    if (review) {
        game.insert("dead", Json::encode(std::vector<int>(review->dead.begin(), review->dead.end())));
        QJsonArray confirmed;
        for (const Stone stone : review->confirmed)
            confirmed.append(goStoneWord(stone));
        game.insert("confirmed", confirmed);
        game.insert("score", score(review->dead, position()).toJson());
    }
    if (result) {
        game.insert("result", *result);
        if (winner)
            game.insert("winner", goStoneWord(*winner));
    }
    if (pending)
        game.insert("pending", QJsonObject{{"kind", pending->kindWord()}, {"side", goStoneWord(stoneOf(pending->guest))}});
    return QJsonObject{{"you", goStoneWord(stoneOf(guest))}, {"game", game}};
}

GoGame::Move GoGame::Move::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // A missing point means a pass. The values fill the members by position, so this order must
    // match their declaration.
    return {json.optional<int>("point"), json.required<std::vector<int>>("captures"), json.required<bool>("endsPlay")};
}

QJsonValue GoGame::Move::toJson() const
{
    return Json::ObjectWriter().setOptional("point", point).set("captures", captures).set("endsPlay", endsPlay).object();
}

GoGame::Review GoGame::Review::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    const std::vector<int> dead = json.required<std::vector<int>>("dead");
    const std::vector<Stone> confirmed = json.required<std::vector<Stone>>("confirmed");
    // Turning the arrays into sets drops duplicates, so one colour listed twice counts as one
    // confirmation.
    return {std::set<int>(dead.begin(), dead.end()), std::set<Stone>(confirmed.begin(), confirmed.end())};
}

QJsonValue GoGame::Review::toJson() const
{
    return Json::ObjectWriter()
        .set("dead", std::vector<int>(dead.begin(), dead.end()))
        .set("confirmed", std::vector<Stone>(confirmed.begin(), confirmed.end()))
        .object();
}

QJsonValue GoGame::Score::toJson() const
{
    return Json::ObjectWriter()
        .set("blackTerritory", blackTerritory)
        .set("whiteTerritory", whiteTerritory)
        .set("blackCount", blackCount)
        .set("whiteCount", whiteCount)
        .object();
}

// A stored record is outside input: every move is played again by the rules, and the review
// and result must be what those moves and marks give.
GoGame::Replay GoGame::validateRecord() const
{
    GoGame replayed = create(size);
    replayed.guestIsBlack = guestIsBlack;
    for (const Move &move : moves) {
        JunqiRules::ensure(!replayed.review, "当前不能落子或停着。");
        Command command;
        command.type = move.point ? "place" : "pass";
        command.to = move.point;
        // The first argument is true when the guest is the side to move, so each move is sent by
        // the player whose turn it is: if the guest is black, that is on black's turns.
        replayed.apply(replayed.guestIsBlack == (replayed.toMove() == Stone::black), true, command);
        // Comparing the whole move also catches stored captures or an endsPlay flag that differ
        // from what the rules give.
        JunqiRules::ensure(replayed.moves.back() == move, "这步会重复先前盘面，不能落子。");
        if (replayed.review && &move != &moves.back())
            replayed.review.reset(); // play resumed after this pass
    }
    const bool endedPlay = !moves.empty() && moves.back().endsPlay;
    // An ending pass without a review is accepted, since play may have been resumed; a review
    // without an ending pass is not.
    JunqiRules::ensure(!review || endedPlay, "当前未在确认数子。");
    if (review) {
        // The moves have passed the replay above by now, so position can index the board by their
        // points.
        const Position board = position();
        for (const int point : review->dead) {
            const bool whole = point >= 0 && point < width() * width() && board.cells[point];
            JunqiRules::ensure(whole, "请点选要标记或恢复的棋子。");
            for (const int stone : group(point, width(), board.cells).region)
                JunqiRules::ensure(review->dead.contains(stone), "请点选要标记或恢复的棋子。");
        }
    }
    if (review && review->confirmed.size() == 2) {
        GoGame settled = *this;
        settled.result.reset();
        settled.winner.reset();
        // Putting back black's confirmation alone lets white's complete the pair, so the normal
        // scoring path computes the result. The copy's result is cleared first because that path
        // refuses a finished game.
        settled.review->confirmed = {Stone::black};
        settled.applyReviewCommand(Stone::white, Command{"confirmScore", {}, {}, {}, {}, {}, {}, {}});
        JunqiRules::ensure(settled.result == result && settled.winner == winner, "当前未在确认数子。");
        return replayed.replay;
    }
    if (!result) {
        JunqiRules::ensure(!winner, "当前不能认输。");
        return replayed.replay;
    }
    // A result without two confirmations can only be a resignation, so its text must match the one
    // apply writes for this winner.
    JunqiRules::ensure(winner.has_value() && !review, "当前不能认输。");
    const Stone loser = other(*winner);
    const QString resigned = goStoneCharacter(loser) + QStringLiteral("方认输，") + goStoneCharacter(*winner) + QStringLiteral("胜");
    JunqiRules::ensure(*result == resigned, "当前不能认输。");
    return replayed.replay;
}

GoGame GoGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    GoGame game;
    game.id = json.required<QUuid>("id");
    game.created = json.required<Date>("created");
    game.size = json.required<GoBoardSize>("size");
    game.guestIsBlack = json.required<bool>("guestIsBlack");
    game.moves = json.required<std::vector<Move>>("moves");
    game.pending = json.optional<BoardRequest>("pending");
    game.review = json.optional<Review>("review");
    game.winner = json.optional<Stone>("winner");
    game.result = json.optional<QString>("result");
    // Validation reads the fields set above, so it comes last. The returned cache was built from
    // equal moves on the same board size and fits this game.
    game.replay = game.validateRecord();
    return game;
}

QJsonValue GoGame::toJson() const
{
    QJsonObject object = Json::ObjectWriter()
                             .set("id", id)
                             .set("created", created)
                             .set("size", size)
                             .set("guestIsBlack", guestIsBlack)
                             .setOptional("pending", pending)
                             .setOptional("review", review)
                             .setOptional("winner", winner)
                             .setOptional("result", result)
                             .object();
    // Inserted apart from the writer so that the cached array can be used. The cache itself is not
    // stored; loading rebuilds it.
    object.insert(QStringLiteral("moves"), movesJson());
    return object;
}

} // namespace kivora
