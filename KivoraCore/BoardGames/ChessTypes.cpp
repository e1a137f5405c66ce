/*
 * Names a side for display and converts pieces and moves to and from JSON; reading and writing
 * must keep the same keys, and enum spellings come from the jsonRawValues tables.
 */
#include "KivoraCore/BoardGames/ChessTypes.h"

namespace kivora {

QString chessSideTitle(ChessSide side, ChessVariant variant)
{
    if (side == ChessSide::second)
        return QStringLiteral("黑方");
    return variant == ChessVariant::chess ? QStringLiteral("白方") : QStringLiteral("红方");
}

ChessPiece ChessPiece::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values fill the struct by position, so this order must match the field order in ChessPiece.
    return {json.required<ChessSide>("side"), json.required<ChessRole>("role")};
}

QJsonValue ChessPiece::toJson() const
{
    return Json::ObjectWriter().set("side", side).set("role", role).object();
}

ChessMove ChessMove::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Positional as well: `enPassantCapture` and `castleRook` share one type, so swapping them
    // would still compile but corrupt moves.
    return {int(json.required<qint64>("from")), int(json.required<qint64>("to")),
            json.optional<ChessRole>("promotion"), json.optional<int>("enPassantCapture"),
            json.optional<int>("castleRook")};
}

QJsonValue ChessMove::toJson() const
{
    return Json::ObjectWriter()
        .set("from", from)
        .set("to", to)
        .setOptional("promotion", promotion)
        .setOptional("enPassantCapture", enPassantCapture)
        .setOptional("castleRook", castleRook)
        .object();
}

} // namespace kivora
