#pragma once

#include "KivoraCore/Foundation/Json.h"

#include <optional>

namespace kivora {

enum class ChessVariant { xiangqi, chess };
/// `first` moves first: white in chess, red in xiangqi.
enum class ChessSide { first, second };
/// Chess uses the first six; xiangqi the king (general), rook (chariot), knight (horse),
/// bishop (elephant), advisor, cannon and pawn (soldier).
enum class ChessRole { king, queen, rook, bishop, knight, pawn, advisor, cannon };

constexpr auto jsonRawValues(ChessVariant)
{
    return Json::rawValues<ChessVariant>({{ChessVariant::xiangqi, "xiangqi"}, {ChessVariant::chess, "chess"}});
}

constexpr auto jsonRawValues(ChessSide)
{
    return Json::rawValues<ChessSide>({{ChessSide::first, "first"}, {ChessSide::second, "second"}});
}

constexpr auto jsonRawValues(ChessRole)
{
    return Json::rawValues<ChessRole>({{ChessRole::king, "king"}, {ChessRole::queen, "queen"},
        {ChessRole::rook, "rook"}, {ChessRole::bishop, "bishop"}, {ChessRole::knight, "knight"},
        {ChessRole::pawn, "pawn"}, {ChessRole::advisor, "advisor"}, {ChessRole::cannon, "cannon"}});
}

constexpr ChessSide otherSide(ChessSide side) { return side == ChessSide::first ? ChessSide::second : ChessSide::first; }

/// "白方"/"红方" for the first side (chess/xiangqi), "黑方" for the second.
QString chessSideTitle(ChessSide side, ChessVariant variant);

struct ChessPiece {
    ChessSide side = ChessSide::first;
    ChessRole role = ChessRole::king;

    bool operator==(const ChessPiece &) const = default;

    static ChessPiece fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

struct ChessMove {
    int from = 0;
    int to = 0;
    /// The role a chess pawn becomes on the last row.
    std::optional<ChessRole> promotion;
    /// The cell of the pawn taken en passant (not the destination).
    std::optional<int> enPassantCapture;
    /// For castling, the cell of the rook that moves with the king.
    std::optional<int> castleRook;

    bool operator==(const ChessMove &) const = default;

    static ChessMove fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
