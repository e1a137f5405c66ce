/*
 * Keeps one board table whatever its game: the rules variant holds one of six engines, and each
 * operation is handed to the engine in it. Moves and seating go through apply and seat, which
 * raise the version by one for each change that succeeds. On a computer table applyHost also gives
 * the guest side's consent and keeps the checkpoints that practice undo returns to. pageState
 * turns the table into the JSON a page draws, and toJson and fromJson store it and read it back.
 */
#include "KivoraCore/BoardTables/JunqiRoom.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "junqi-rules/GameError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kivora {

namespace {

// Merges several lambdas into one overload set, so std::visit picks the handler by engine type. A
// handler naming its type wins over a generic one, which lets Junqi be treated apart from the
// rest. An engine without a matching handler stops the build.
template <class... Handlers>
struct RulesVisitor : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without C++20's deduction for aggregates (clang before 17).
template <class... Handlers>
RulesVisitor(Handlers...) -> RulesVisitor<Handlers...>;

// The Junqi rules have a JSON type of their own, so values cross over as text. Text that is not an
// object comes out as an empty object.
QJsonObject qtObjectOf(const JunqiRules::JsonValue &value)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(value.text())).object();
}

JunqiRules::JsonValue rulesValueOf(const QJsonValue &value)
{
    // A missing or non-object value becomes "{}" here, so it is the Junqi reader that has to
    // refuse it.
    return JunqiRules::JsonValue::parse(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString());
}

// In Junqi the host is red and the guest blue; hostWon and seat rely on the same assignment.
Side junqiSideOf(bool guest)
{
    return guest ? Side::blue : Side::red;
}

/// {"<case>": {"_0": game}}
QJsonObject rulesCaseJson(const char *name, const QJsonValue &game)
{
    return QJsonObject{{QString::fromLatin1(name), QJsonObject{{QStringLiteral("_0"), game}}}};
}

// goSize matters for Go only. Chess and xiangqi share one engine and differ by its variant.
JunqiRoom::Ruleset newGame(BoardGameKind kind, GoBoardSize goSize)
{
    switch (kind.value()) {
    case BoardGameKind::junqi:
        return JunqiRules::Table::create();
    case BoardGameKind::gomoku:
        return GomokuGame::create();
    case BoardGameKind::reversi:
        return ReversiGame::create();
    case BoardGameKind::jungle:
        return JungleGame::create();
    case BoardGameKind::xiangqi:
        return ChessGame::create(ChessVariant::xiangqi);
    case BoardGameKind::chess:
        return ChessGame::create(ChessVariant::chess);
    case BoardGameKind::go:
        return GoGame::create(goSize);
    }
    // Q_UNREACHABLE promises the compiler that this point is not reached, so a new kind needs its
    // case above.
    Q_UNREACHABLE();
}

// The case names are the storage format and must match those in decodeRules. Both chess variants
// are written as "chess"; kind tells them apart by the variant.
QJsonObject encodeRules(const JunqiRoom::Ruleset &rules)
{
    return std::visit(RulesVisitor{
                          [](const JunqiRules::Table &table) { return rulesCaseJson("junqi", qtObjectOf(table.toJson())); },
                          [](const GomokuGame &game) { return rulesCaseJson("gomoku", game.toJson()); },
                          [](const ReversiGame &game) { return rulesCaseJson("reversi", game.toJson()); },
                          [](const JungleGame &game) { return rulesCaseJson("jungle", game.toJson()); },
                          [](const ChessGame &game) { return rulesCaseJson("chess", game.toJson()); },
                          [](const GoGame &game) { return rulesCaseJson("go", game.toJson()); },
                      },
                      rules);
}

// Serves the engines that read Qt's JSON directly; Junqi needs its own case because its value must
// be converted first.
template <class Game>
Json::Case<JunqiRoom::Ruleset> rulesCase(std::string_view name)
{
    return {name, [](const Json::ObjectReader &payload) {
                return JunqiRoom::Ruleset(Game::fromJson(payload.object().value(QStringLiteral("_0"))));
            }};
}

JunqiRoom::Ruleset decodeRules(const QJsonValue &value, const JsonPath &path)
{
    // The path is passed along so that a decoding error can say where in the stored table it
    // arose.
    return Json::decodeCase<JunqiRoom::Ruleset>(
        value,
        {{"junqi",
          [](const Json::ObjectReader &payload) {
              return JunqiRoom::Ruleset(
                  JunqiRules::Table::fromJson(rulesValueOf(payload.object().value(QStringLiteral("_0")))));
          }},
         rulesCase<GomokuGame>("gomoku"), rulesCase<ReversiGame>("reversi"), rulesCase<JungleGame>("jungle"),
         rulesCase<ChessGame>("chess"), rulesCase<GoGame>("go")},
        path);
}

/// The engine's view of the game for the seat, with the Junqi replay of an ended game.
QJsonObject engineView(const JunqiRoom &room, bool guest)
{
    if (const auto *table = std::get_if<JunqiRules::Table>(&room.rules)) {
        QJsonObject view = qtObjectOf(table->view(junqiSideOf(guest)));
        if (room.isGameOver()) {
            QJsonArray log;
            for (const std::string &line : table->game.log)
                log.append(QString::fromStdString(line));
            view.insert(QStringLiteral("replay"),
                        QJsonObject{{QStringLiteral("id"), QString::fromStdString(table->game.id)},
                                    {QStringLiteral("frames"),
                                     QJsonDocument::fromJson(QByteArray::fromStdString(
                                                                 JunqiRules::JSON::encode(table->game.frames).text()))
                                         .array()},
                                    {QStringLiteral("log"), log}});
        }
        return view;
    }
    return std::visit(
        [&](const auto &game) -> QJsonObject {
            // The visitor must compile for every engine, Junqi included, whose view has another
            // signature. That branch is not reached at run time, since a Junqi table has returned
            // above.
            if constexpr (std::is_same_v<std::decay_t<decltype(game)>, JunqiRules::Table>)
                return {};
            else
                return game.pageState(guest, room.hasOpponent());
        },
        room.rules);
}

} // namespace

std::optional<JunqiBinding> JunqiBinding::of(const QUuid &family, const HouseholdChild &child)
{
    // A child without a device, or with a destination set, gets no binding.
    if (!child.device || child.destination)
        return std::nullopt;
    // The generation is copied as it stands now, so a later change to the child does not alter
    // this binding.
    return JunqiBinding{family, child.id, *child.device, child.generation};
}

JunqiBinding JunqiBinding::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<QUuid>("child"), json.required<QUuid>("device"),
            json.required<qint64>("generation")};
}

QJsonValue JunqiBinding::toJson() const
{
    return Json::ObjectWriter()
        .set("family", family)
        .set("child", child)
        .set("device", device)
        .set("generation", generation)
        .object();
}

JunqiReceipt JunqiReceipt::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("id"), json.optional<QString>("error")};
}

QJsonValue JunqiReceipt::toJson() const
{
    return Json::ObjectWriter().set("id", id).setOptional("error", error).object();
}

// Starts a table with the given settings and a new game. It seats no opponent, not even on a
// computer table; that is left to seat.
JunqiRoom JunqiRoom::create(BoardGameKind kind, JunqiMode mode, const std::optional<JunqiBinding> &binding,
                            const std::optional<ComputerDifficulty> &difficulty, GoBoardSize goSize)
{
    JunqiRoom room;
    room.id = QUuid::createUuid();
    room.mode = mode;
    room.binding = binding;
    room.difficulty = difficulty;
    // The invitation is a second random UUID, so it cannot be worked out from the table's id,
    // which pageState sends out.
    room.invitation = uuidText(QUuid::createUuid());
    room.rules = newGame(kind, goSize);
    return room;
}

// The kind is read from the engine rather than stored beside it, so the two cannot disagree.
BoardGameKind JunqiRoom::kind() const
{
    return std::visit(RulesVisitor{
                          [](const JunqiRules::Table &) { return BoardGameKind(BoardGameKind::junqi); },
                          [](const GomokuGame &) { return BoardGameKind(BoardGameKind::gomoku); },
                          [](const ReversiGame &) { return BoardGameKind(BoardGameKind::reversi); },
                          [](const JungleGame &) { return BoardGameKind(BoardGameKind::jungle); },
                          [](const ChessGame &game) {
                              return BoardGameKind(game.variant == ChessVariant::xiangqi ? BoardGameKind::xiangqi
                                                                                         : BoardGameKind::chess);
                          },
                          [](const GoGame &) { return BoardGameKind(BoardGameKind::go); },
                      },
                      rules);
}

bool JunqiRoom::isGameOver() const
{
    // Each engine marks its end differently. Gomoku ends with a winning line or at 225 moves, the
    // latter covering a game without a winner. Reversi is over when no side has the turn. Jungle
    // gets its result by replaying the game, so this call does more work there.
    return std::visit(RulesVisitor{
                          [](const JunqiRules::Table &table) { return table.game.phase == "finished"; },
                          [](const GomokuGame &game) { return !game.winningLine.empty() || game.moves.size() >= 225; },
                          [](const ReversiGame &game) { return !game.position().turn.has_value(); },
                          [](const JungleGame &game) { return game.replay().result.has_value(); },
                          [](const ChessGame &game) { return game.result.has_value(); },
                          [](const GoGame &game) { return game.result.has_value(); },
                      },
                      rules);
}

// Junqi counts frames, the first being the starting position: five frames are four moves, and an
// empty list gives 0, not -1. applyHost compares these counts to tell whether a command added or
// took back a move.
int JunqiRoom::moveCount() const
{
    return std::visit(RulesVisitor{
                          [](const JunqiRules::Table &table) { return std::max(int(table.game.frames.size()) - 1, 0); },
                          [](const auto &game) { return int(game.moves.size()); },
                      },
                      rules);
}

bool JunqiRoom::hostWon() const
{
    // The argument false asks each engine for the host's side. The result is false when the guest
    // won, and for Gomoku also when there is no winning line.
    return std::visit(
        RulesVisitor{
            [](const JunqiRules::Table &table) { return table.game.winner == std::optional<std::string>("red"); },
            [](const GomokuGame &game) {
                // Whoever moved last made the line, and odd moves are Black's. After 9 moves Black
                // has won, so the host won if it plays Black; after 10 moves White has won, so the
                // host won if it does not.
                return !game.winningLine.empty() && (game.moves.size() % 2 == 1) == game.isBlack(false);
            },
            [](const ReversiGame &game) { return game.winner() == game.colorOf(false); },
            [](const JungleGame &game) { return game.replay().winner == game.sideOf(false); },
            [](const ChessGame &game) { return game.winner == game.sideOf(false); },
            [](const GoGame &game) { return game.winner == game.stoneOf(false); },
        },
        rules);
}

// This identifies the game, not the table; pageState sends the table's id separately as "room".
QString JunqiRoom::gameID() const
{
    return std::visit(RulesVisitor{
                          [](const JunqiRules::Table &table) { return QString::fromStdString(table.game.id); },
                          [](const auto &game) { return uuidText(game.id); },
                      },
                      rules);
}

QString JunqiRoom::pageState(bool guest) const
{
    // The guest's board exists only once the seat is taken. JunqiLAN::broadcast relies on this
    // exception and then sends nothing.
    if (closed || (guest && !hasOpponent()))
        throw GameError("请先加入对局。");
    QJsonObject state = engineView(*this, guest);
    // A Go game's move list, which grows with every move, is written from the text the game
    // keeps of it; the rest of the state is small.
    const GoGame *go = std::get_if<GoGame>(&rules);
    if ((difficulty || go) && state.value(QStringLiteral("game")).isObject()) {
        QJsonObject game = state.value(QStringLiteral("game")).toObject();
        if (difficulty) {
            game.insert(QStringLiteral("computerDifficulty"), Json::encode(*difficulty));
            // True only while a checkpoint is left to return to.
            game.insert(QStringLiteral("canPracticeUndo"), practiceCheckpoints && !practiceCheckpoints->isEmpty());
        }
        // The empty array is a placeholder that the text step below looks for and fills.
        if (go)
            game.insert(QStringLiteral("moves"), QJsonArray());
        state.insert(QStringLiteral("game"), game);
    }
    // Set last, so they replace members of the same name if the engine's view has any.
    state.insert(QStringLiteral("kind"), kind().rawValue());
    state.insert(QStringLiteral("room"), uuidText(id));
    state.insert(QStringLiteral("version"), version);
    QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
    if (go) {
        // Keys are sorted and no key before the game's "moves" has that name; a string value
        // cannot hold the quoted key.
        const QByteArray emptyMoves = QByteArrayLiteral("\"moves\":[]");
        const qsizetype at = text.indexOf(emptyMoves);
        // The searched text is 10 bytes long, so the replacement starts at its ninth byte and
        // covers just the two brackets. movesText must therefore be a whole array with its own
        // brackets.
        if (at >= 0)
            text.replace(at + emptyMoves.size() - 2, 2, go->movesText());
    }
    return QString::fromUtf8(text);
}

void JunqiRoom::seat(const QString &player)
{
    // The same player may sit down again, as after a lost connection; nothing changes then, not
    // even the version. A different player is refused.
    if (opponent) {
        if (*opponent != player)
            throw GameError("另一位玩家已入座。");
        return;
    }
    opponent = player;
    // The Junqi table keeps its own set of seats, so it has to be told. The other engines get
    // hasOpponent passed with each command and view.
    if (auto *table = std::get_if<JunqiRules::Table>(&rules))
        table->seats.insert(Side::blue);
    ++version;
}

void JunqiRoom::apply(bool guest, const Command &command)
{
    // The engines change their game in place; a copy keeps the table whole on a refusal.
    Ruleset changed = rules;
    std::visit(RulesVisitor{
                   [&](JunqiRules::Table &table) { table.apply(junqiSideOf(guest), command); },
                   [&](auto &game) { game.apply(guest, hasOpponent(), command); },
               },
               changed);
    // Reached only when the engine accepted the command, so the rules and the version change
    // together or not at all.
    rules = std::move(changed);
    ++version;
}

void JunqiRoom::join(JunqiMode tableMode, const QString &presented, const QString &player)
{
    // A computer table cannot be joined even when the modes agree. A wrong mode, a wrong
    // invitation and an empty player all get the same sentence; a seat taken by someone else is
    // reported by seat.
    if (tableMode == JunqiMode::computer || tableMode != mode || presented != invitation || player.isEmpty())
        throw GameError("邀请已失效。");
    seat(player);
}

// Applies a command of the host. Against another person it goes to the engine as it is. On a
// computer table undo and restart need the other side's consent, so the guest's acceptance is
// applied right after the request. The computer's own moves are not made here.
void JunqiRoom::applyHost(const Command &command)
{
    if (mode != JunqiMode::computer) {
        apply(false, command);
        return;
    }
    Command accept{.type = "answer"};
    accept.accept = true;
    if (command.type == "undo") {
        // Refused before anything is touched: undo needs the low difficulty and at least one
        // checkpoint.
        if (difficulty != ComputerDifficulty::low || !practiceCheckpoints || practiceCheckpoints->isEmpty())
            throw GameError("只有低难度练习局可以撤回自己走过的棋。");
        // The checkpoint is the move count before the host's last own move, so the computer's
        // reply goes too. If the host moved at count 4 and the computer answered, the count is 6
        // and the target 4. An engine that takes back one move at a time needs two rounds, one
        // that takes back two needs one.
        const qint64 target = practiceCheckpoints->last();
        while (moveCount() > target) {
            const int before = moveCount();
            apply(false, command);
            apply(true, accept);
            // An engine that took nothing back would otherwise keep this loop running.
            if (moveCount() >= before)
                throw GameError("只有低难度练习局可以撤回自己走过的棋。");
        }
        // Removed only once the target is reached, so the next undo returns to the host's move
        // before that.
        practiceCheckpoints->removeLast();
        // No checkpoints is kept as an unset value, the same state as at the start of a game.
        if (practiceCheckpoints->isEmpty())
            practiceCheckpoints.reset();
        return;
    }
    if (command.type == "restart") {
        apply(false, command);
        apply(true, accept);
        // A new Junqi game needs the guest's pieces laid out, and no person sits there to do it,
        // so a random layout is applied.
        if (kind() == BoardGameKind::junqi) {
            Command layout{.type = "layout"};
            layout.random = true;
            apply(true, layout);
        }
        // The checkpoints count moves of the game just ended and would be wrong targets in the new
        // one; the prize belongs to that game as well.
        practiceCheckpoints.reset();
        prize.reset();
        return;
    }
    const int before = moveCount();
    apply(false, command);
    // Only a command that added a move leaves a checkpoint, and only at low difficulty. A refused
    // command has thrown before this point.
    if (difficulty == ComputerDifficulty::low && moveCount() > before) {
        if (!practiceCheckpoints)
            practiceCheckpoints.emplace();
        practiceCheckpoints->append(before);
    }
}

// Replaces the previous receipt and leaves the game and the version alone. A command without an id
// is recorded with an empty one.
void JunqiRoom::recordFailure(const Command &command, const QString &error)
{
    receipt = JunqiReceipt{QString::fromStdString(command.id.value_or(std::string())), error};
}

JunqiRoom JunqiRoom::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    JunqiRoom room;
    room.id = json.required<QUuid>("id");
    room.invitation = json.required<QString>("invitation");
    room.mode = json.required<JunqiMode>("mode");
    room.binding = json.optional<JunqiBinding>("binding");
    room.opponent = json.optional<QString>("opponent");
    room.difficulty = json.optional<ComputerDifficulty>("difficulty");
    room.prize = json.optional<GameRewardResult>("prize");
    room.practiceCheckpoints = json.optional<QList<qint64>>("practiceCheckpoints");
    room.closed = json.required<bool>("closed");
    room.receipt = json.optional<JunqiReceipt>("receipt");
    // When both layouts are present, "rules" is the one read. In this layout the version stands
    // beside the rules, so it counts seating and moves for every game alike.
    if (json.contains("rules")) {
        room.rules = decodeRules(json.object().value(QStringLiteral("rules")), json.path().key("rules"));
        room.version = json.required<qint64>("version");
    } else if (json.contains("table")) {
        // The older single-table layout counts its changes in the Junqi table itself.
        const auto table = JunqiRules::Table::fromJson(rulesValueOf(json.object().value(QStringLiteral("table"))));
        room.version = table.version;
        room.rules = table;
    } else {
        // A table with neither member cannot be rebuilt, so reading fails here instead of
        // returning a room with a default game.
        throw DecodingError(json.path(), QStringLiteral("No value associated with key \"rules\"."));
    }
    return room;
}

QJsonValue JunqiRoom::toJson() const
{
    QJsonObject object = Json::ObjectWriter()
                             .set("id", id)
                             .set("mode", mode)
                             .setOptional("binding", binding)
                             .setOptional("difficulty", difficulty)
                             .setOptional("prize", prize)
                             .setOptional("practiceCheckpoints", practiceCheckpoints)
                             .set("invitation", invitation)
                             .setOptional("opponent", opponent)
                             .set("closed", closed)
                             .set("version", version)
                             .setOptional("receipt", receipt)
                             .object();
    // Only the "rules" layout is written, so a table read from the older one changes over the next
    // time it is stored.
    object.insert(QStringLiteral("rules"), encodeRules(rules));
    return object;
}

} // namespace kivora
