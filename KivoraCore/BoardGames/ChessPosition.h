#pragma once

#include "KivoraCore/BoardGames/ChessTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kivora {

/// The cells of a chess (64) or xiangqi (90) board, packed: 0 is empty, else
/// 1 + role + 8 × side. Only the variant's number of cells is used.
class ChessCells {
public:
    std::optional<ChessPiece> operator[](int cell) const
    {
        const int code = m_codes[cell];
        if (code == 0)
            return std::nullopt;
        return ChessPiece{ChessSide((code - 1) >> 3), ChessRole((code - 1) & 7)};
    }
    void set(int cell, std::optional<ChessPiece> piece)
    {
        m_codes[cell] = piece ? int8_t(1 + int(piece->role) + 8 * int(piece->side)) : int8_t(0);
    }
    bool isEmpty(int cell) const { return m_codes[cell] == 0; }
    bool holds(int cell, ChessSide side, ChessRole role) const
    {
        return m_codes[cell] == 1 + int(role) + 8 * int(side);
    }
    bool holdsSide(int cell, ChessSide side) const
    {
        return m_codes[cell] != 0 && ((m_codes[cell] - 1) >> 3) == int(side);
    }
    int8_t code(int cell) const { return m_codes[cell]; }
    void setCode(int cell, int8_t code) { m_codes[cell] = code; }

    bool operator==(const ChessCells &) const = default;

private:
    std::array<int8_t, 90> m_codes{};
};

/// A chess or xiangqi position: never stored, rebuilt from a game's moves.
struct ChessPosition {
    enum class Mode { move, attack };

    ChessVariant variant = ChessVariant::chess;
    ChessCells cells;
    ChessSide turn = ChessSide::first;
    /// Bits for the rooks that may still castle, on cells 0, 7, 56 and 63 (chess only).
    uint8_t castleMask = 0;
    /// The cell a pawn skipped on its double step in the last move (chess only).
    std::optional<int> enPassant;
    /// Moves since the last capture, and in chess also since the last pawn move.
    int quietPlies = 0;

    bool operator==(const ChessPosition &) const = default;

    static ChessPosition opening(ChessVariant variant);

    static int widthOf(ChessVariant variant) { return variant == ChessVariant::chess ? 8 : 9; }
    static int cellCountOf(ChessVariant variant) { return variant == ChessVariant::chess ? 64 : 90; }
    int cellCount() const { return cellCountOf(variant); }

    /// The cells of the rooks that may still castle.
    std::set<int> castleRights() const;
    void setCastleRights(const std::set<int> &cells);
    bool hasCastleRight(int cell) const;

    /// Whether the piece's geometry allows the step from `from` to `to`; ignores what stands
    /// on `to` (other than for pawns and cannons) and ignores checks.
    static bool canMove(ChessPiece piece, int from, int to, Mode mode, ChessVariant variant,
                        const ChessCells &cells, std::optional<int> enPassant);
    /// Occupied cells strictly between two cells on one straight or diagonal line.
    static int piecesBetween(int from, int to, ChessVariant variant, const ChessCells &cells);
    /// Whether the side's first king in cell order is attacked; a side without a king is in check.
    static bool isInCheck(ChessSide side, ChessVariant variant, const ChessCells &cells,
                          std::optional<int> enPassant = std::nullopt);
    /// Whether any piece of `attacker` can reach `target` in attack mode.
    static bool isAttacked(int target, ChessSide attacker, ChessVariant variant, const ChessCells &cells);
    static std::optional<int> kingSquare(ChessSide side, const ChessCells &cells, ChessVariant variant);

    /// The next position; the move itself is not validated.
    ChessPosition after(const ChessMove &move) const;
    /// The legal moves of the side to move: by from cell, then to cell, promotions as queen,
    /// rook, bishop, knight. With `firstOnly`, at most the first from cell's first move.
    std::vector<ChessMove> legalMoves(bool firstOnly = false) const;
    /// The number of legal moves (the same rules, without building the list).
    int legalMoveCount() const;

    /// Neither side can win by its material.
    static bool insufficientMaterial(ChessVariant variant, const ChessCells &cells);
    /// The en passant cell when a capture there is really possible.
    static std::optional<int> liveEnPassant(const ChessPosition &position);

    /// Relative row of a cell for a side, counted from that side's own back row.
    int relativeRow(int cell, ChessSide side) const;

private:
    template <class Visitor>
    bool forEachLegalMove(bool firstOnly, Visitor &&visit) const;
    void pseudoTargets(int from, ChessPiece piece, std::vector<int> &targets) const;
    bool leavesKingSafe(const ChessMove &move) const;
};

} // namespace kivora
