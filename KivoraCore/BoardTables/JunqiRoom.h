#pragma once

#include "KivoraCore/BoardGames/ChessGame.h"
#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/BoardGames/GomokuGame.h"
#include "KivoraCore/BoardGames/JungleGame.h"
#include "KivoraCore/BoardGames/ReversiGame.h"
#include "KivoraCore/BoardTables/BoardGameKind.h"
#include "KivoraCore/Foundation/JsonEnumCase.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/GameRewardResult.h"
#include "junqi-rules/JunqiTable.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace kivora {

struct HouseholdChild;
struct JunqiArchive;

/// How a board table's opponent plays: a parent's phone through the family's cloud zones,
/// a friend's browser on the local network, the same through the public tunnel, or the
/// computer.
enum class JunqiMode { family, browser, internet, computer };

constexpr auto jsonRawValues(JunqiMode)
{
    using M = JunqiMode;
    return Json::rawValues<M>({{M::family, "family"}, {M::browser, "browser"}, {M::internet, "internet"},
                               {M::computer, "computer"}});
}

/// The two modes served by the local-network host.
constexpr bool isNetworked(JunqiMode mode)
{
    return mode == JunqiMode::browser || mode == JunqiMode::internet;
}

/// The household identity a family-mode table belongs to. Equal when all four are equal.
struct JunqiBinding {
    QUuid family;
    QUuid child;
    /// The computer the child is assigned to.
    QUuid device;
    qint64 generation = 0;

    bool operator==(const JunqiBinding &) const = default;

    /// The binding of `child` under the household `family`: none while the child has no
    /// assigned computer or a hand-over to another computer is pending.
    static std::optional<JunqiBinding> of(const QUuid &family, const HouseholdChild &child);

    static JunqiBinding fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// The answer to the last command that reached a table from the guest seat: its request id
/// and, for a refused command, the refusal's sentence.
struct JunqiReceipt {
    QString id;
    std::optional<QString> error;

    bool operator==(const JunqiReceipt &) const = default;

    static JunqiReceipt fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// One child's persistent board table of one game kind, as its training database stores
/// it. A plain value: copying it copies the whole game. The host seat is the child on this
/// computer, the guest seat its opponent.
struct JunqiRoom {
    /// The game on the table, one alternative per rules engine; the chess engine plays both
    /// xiangqi and chess.
    using Ruleset = std::variant<JunqiRules::Table, GomokuGame, ReversiGame, JungleGame, ChessGame, GoGame>;

    QUuid id;
    JunqiMode mode = JunqiMode::family;
    std::optional<JunqiBinding> binding;
    /// Set exactly for computer tables.
    std::optional<ComputerDifficulty> difficulty;
    /// How the last finished computer game was rewarded.
    std::optional<GameRewardResult> prize;
    /// Move counts before each of the child's moves in a low-difficulty computer game.
    std::optional<QList<qint64>> practiceCheckpoints;
    /// The code a guest presents to take the guest seat.
    QString invitation;
    /// The player id in the guest seat ("computer" on computer tables).
    std::optional<QString> opponent;
    bool closed = false;
    Ruleset rules;
    /// Counts every accepted change of the game or the seats.
    qint64 version = 0;
    std::optional<JunqiReceipt> receipt;

    /// A new open table of `kind` in `mode`: fresh id and invitation code, version 0, nobody
    /// in the guest seat, and a new game of the kind (Go on a board of `goSize`) in which
    /// the child moves first.
    static JunqiRoom create(BoardGameKind kind, JunqiMode mode, const std::optional<JunqiBinding> &binding,
                            const std::optional<ComputerDifficulty> &difficulty, GoBoardSize goSize);

    BoardGameKind kind() const;
    bool hasOpponent() const { return opponent.has_value(); }
    bool isGameOver() const;
    int moveCount() const;
    /// The child in the host seat won the current game.
    bool hostWon() const;
    /// The game's own id as text: the Junqi game's id, or the other games' upper-case UUID.
    QString gameID() const;
    /// The state of the table as the seat sees it, compact JSON with sorted keys. Throws
    /// GameError "请先加入对局。" for a closed table or the guest seat of an empty table.
    QString pageState(bool guest) const;

    /// The archive record of the current game; none while it has no move (a Go game that
    /// ended by a result before any move is archived).
    std::optional<JunqiArchive> archive() const;

    /// Seats `player` in the guest seat. Throws GameError when another player sits there.
    void seat(const QString &player);
    /// Applies `command` for the seat through the game's engine and counts the change;
    /// a refusal throws the engine's GameError and leaves the table unchanged.
    void apply(bool guest, const Command &command);
    /// Seats a guest who presents the table's invitation: throws GameError "邀请已失效。" for a
    /// computer table, another mode, another invitation or an empty player id.
    void join(JunqiMode mode, const QString &invitation, const QString &player);
    /// Applies a command of the child in the host seat. At a computer table a take-back
    /// returns to the last practice checkpoint (low difficulty only) and a restart is
    /// accepted by the computer at once; other moves record practice checkpoints at low
    /// difficulty. Throws the engine's GameError; a failure part-way leaves the table as the
    /// engine calls that succeeded made it, so callers apply it to a copy.
    void applyHost(const Command &command);
    /// The receipt of a refused guest command: its id and the refusal's sentence.
    void recordFailure(const Command &command, const QString &error);

    /// Reads the current layout and the older single-table one, which keeps its Junqi game
    /// and version under "table". Throws DecodingError for a missing required member, a
    /// value outside its list or a game object with other than one case.
    static JunqiRoom fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
