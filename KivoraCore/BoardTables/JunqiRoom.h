#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"
#include "KivoraCore/Foundation/JsonEnumCase.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

enum class GoBoardSize;
struct HouseholdChild;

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

/// One child's persistent board table of one game kind, as its training database stores
/// it. The fields the tables' owner reads are decoded; the stored object itself is kept
/// whole, so a table written back loses none of the game or seat members.
struct JunqiRoom {
    QUuid id;
    JunqiMode mode = JunqiMode::family;
    std::optional<JunqiBinding> binding;
    /// The code a guest presents to take the guest seat.
    QString invitation;
    bool closed = false;
    /// Counts every accepted change of the game or the seats.
    qint64 version = 0;
    /// From the game the table holds.
    BoardGameKind kind = BoardGameKind::junqi;
    /// The table as stored.
    QJsonObject stored;

    /// A new table of `kind` in `mode`: fresh id and invitation code, version 0, nobody in
    /// the guest seat, and a new game of the kind (Go on a board of `goSize`).
    static JunqiRoom create(BoardGameKind kind, JunqiMode mode, const std::optional<JunqiBinding> &binding,
                            GoBoardSize goSize);

    /// The game kind the stored object holds under "rules" (one case per engine; the chess
    /// engine's variant tells xiangqi from chess), or junqi for the older layout that keeps
    /// its Junqi game under "table". Throws DecodingError for neither, an unknown case or a
    /// case object with other than one key.
    static BoardGameKind kindOf(const QJsonObject &json);

    /// Throws DecodingError for a missing required member or a value outside its list.
    static JunqiRoom fromJson(const QJsonValue &value);
    QJsonValue toJson() const { return stored; }
};

} // namespace kivora
