/*
 * Implements the move rules of chess and xiangqi on one flat array of cells, numbered row by row
 * from the second side's back row. forEachLegalMove() takes the geometric targets from
 * pseudoTargets(), adds castling, plays each candidate with after() and drops those that leave the
 * mover's king attacked. isAttacked() works the other way round, from a cell back to its
 * attackers, and canMove() answers for a single pair of cells. The three spell out the same piece
 * rules separately, so a rule changed in one must be changed in the others.
 */
#include "KivoraCore/BoardGames/ChessPosition.h"

#include <algorithm>
#include <cstdlib>

namespace kivora {

namespace {

// Rook home cells in the bit order of castleMask: bits 0 and 1 are the second side's (cells 0 and
// 7), bits 2 and 3 the first side's (56 and 63). The masks in after() rely on this order.
constexpr int chessCastleCells[4] = {0, 7, 56, 63};

int signOf(int value)
{
    return (value > 0) - (value < 0);
}

// "forward" in rows for a side: the second side moves toward the last row.
int forwardRows(ChessSide side)
{
    return side == ChessSide::second ? 1 : -1;
}

int lastRowOf(ChessVariant variant)
{
    return variant == ChessVariant::chess ? 7 : 9;
}

// Counts rows from the side's own back row, so one limit serves both sides. Chess row 6 is
// relative row 1 for the first side (7 - 6) and relative row 6 for the second.
int relativeRowFor(int row, ChessSide side, ChessVariant variant)
{
    return side == ChessSide::second ? row : lastRowOf(variant) - row;
}

struct BoardStep {
    int dr;
    int dc;
};

constexpr BoardStep orthogonalSteps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr BoardStep diagonalSteps[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr BoardStep knightSteps[8] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};

} // namespace

ChessPosition ChessPosition::opening(ChessVariant variant)
{
    ChessPosition position;
    position.variant = variant;
    if (variant == ChessVariant::chess) {
        // Both sides use the same column order, which puts the kings on cells 4 and 60, the home
        // cells that castling expects.
        constexpr ChessRole backRow[8] = {ChessRole::rook, ChessRole::knight, ChessRole::bishop, ChessRole::queen,
                                          ChessRole::king, ChessRole::bishop, ChessRole::knight, ChessRole::rook};
        for (int column = 0; column < 8; ++column) {
            position.cells.set(column, ChessPiece{ChessSide::second, backRow[column]});
            position.cells.set(8 + column, ChessPiece{ChessSide::second, ChessRole::pawn});
            position.cells.set(48 + column, ChessPiece{ChessSide::first, ChessRole::pawn});
            position.cells.set(56 + column, ChessPiece{ChessSide::first, backRow[column]});
        }
        position.castleMask = 0b1111;
        return position;
    }
    constexpr ChessRole backRow[9] = {ChessRole::rook, ChessRole::knight, ChessRole::bishop, ChessRole::advisor,
                                      ChessRole::king, ChessRole::advisor, ChessRole::bishop, ChessRole::knight,
                                      ChessRole::rook};
    for (const ChessSide side : {ChessSide::first, ChessSide::second}) {
        // Mirrors rows only, as the layout is the same from left to right. Relative row 2, column
        // 1 is cell 19 for the second side and cell 64 for the first (1 + 9 * 7).
        auto cellAt = [side](int relativeRow, int column) {
            const int row = side == ChessSide::second ? relativeRow : 9 - relativeRow;
            return column + 9 * row;
        };
        for (int column = 0; column < 9; ++column)
            position.cells.set(cellAt(0, column), ChessPiece{side, backRow[column]});
        position.cells.set(cellAt(2, 1), ChessPiece{side, ChessRole::cannon});
        position.cells.set(cellAt(2, 7), ChessPiece{side, ChessRole::cannon});
        for (int column = 0; column < 9; column += 2)
            position.cells.set(cellAt(3, column), ChessPiece{side, ChessRole::pawn});
    }
    return position;
}

std::set<int> ChessPosition::castleRights() const
{
    std::set<int> rights;
    for (int bit = 0; bit < 4; ++bit) {
        if (castleMask & (1 << bit))
            rights.insert(chessCastleCells[bit]);
    }
    return rights;
}

// Takes the rook's home cell, not the king's; any other cell has no right.
bool ChessPosition::hasCastleRight(int cell) const
{
    for (int bit = 0; bit < 4; ++bit) {
        if (chessCastleCells[bit] == cell)
            return castleMask & (1 << bit);
    }
    return false;
}

// Replaces all rights. Cells that are not one of the four rook homes are silently ignored.
void ChessPosition::setCastleRights(const std::set<int> &cells)
{
    castleMask = 0;
    for (int bit = 0; bit < 4; ++bit) {
        if (cells.contains(chessCastleCells[bit]))
            castleMask |= uint8_t(1 << bit);
    }
}

int ChessPosition::relativeRow(int cell, ChessSide side) const
{
    return relativeRowFor(cell / widthOf(variant), side, variant);
}

// Counts pieces strictly between two cells on one row, column or diagonal; the end cells are not
// counted. From 0 to 63 in chess the step is 9 and the walk visits 9, 18 and so on to 54. Callers
// must make sure the cells are in line first: otherwise the walk can miss `to` and runs on until
// it leaves the board, where the range test ends it.
int ChessPosition::piecesBetween(int from, int to, ChessVariant variant, const ChessCells &cells)
{
    const int width = widthOf(variant);
    const int step = signOf(to / width - from / width) * width + signOf(to % width - from % width);
    if (step == 0)
        return 0;
    int count = 0;
    for (int cell = from + step; cell != to; cell += step) {
        if (cell < 0 || cell >= cellCountOf(variant))
            break;
        count += !cells.isEmpty(cell);
    }
    return count;
}

// Tests piece geometry and blockers only. It does not ask whether the target holds a piece of the
// same side, whether the mover's king ends up attacked, or whether castling is possible. In attack
// mode it tells which cells the piece threatens, which differs from where it may go for pawns and
// the xiangqi king.
bool ChessPosition::canMove(ChessPiece piece, int from, int to, Mode mode, ChessVariant variant,
                            const ChessCells &cells, std::optional<int> enPassant)
{
    if (from == to)
        return false;
    const int width = widthOf(variant);
    const int dr = to / width - from / width;
    const int dc = to % width - from % width;
    const int rows = std::abs(dr);
    const int columns = std::abs(dc);
    const int relative = relativeRowFor(to / width, piece.side, variant);
    const int toColumn = to % width;
    const int forward = forwardRows(piece.side);
    auto clear = [&] { return piecesBetween(from, to, variant, cells) == 0; };
    const bool chess = variant == ChessVariant::chess;
    switch (piece.role) {
    case ChessRole::king:
        if (chess)
            return std::max(rows, columns) == 1;
        // Two xiangqi kings threaten each other along an open column, whatever the distance.
        // Treating that as an attack is what forbids a move that leaves them face to face.
        if (mode == Mode::attack && dc == 0) {
            const std::optional<ChessPiece> target = cells[to];
            if (target && target->role == ChessRole::king)
                return clear();
        }
        // One straight step inside the palace: columns 3 to 5, and the three rows nearest the
        // side's own edge.
        return rows + columns == 1 && toColumn >= 3 && toColumn <= 5 && relative <= 2;
    case ChessRole::advisor:
        return !chess && rows == 1 && columns == 1 && toColumn >= 3 && toColumn <= 5 && relative <= 2;
    case ChessRole::queen:
        return chess && (dr == 0 || dc == 0 || rows == columns) && clear();
    case ChessRole::rook:
        return (dr == 0 || dc == 0) && clear();
    case ChessRole::bishop:
        if (chess)
            return rows == columns && clear();
        // The elephant stays on its own half and is blocked by a piece on the middle cell. From 2
        // to 22 that cell is 2 + 9 + 1 = 12.
        return rows == 2 && columns == 2 && relative <= 4 && cells.isEmpty(from + (dr / 2) * width + dc / 2);
    case ChessRole::knight:
        // The product is 2 only for a one-by-two jump.
        if (rows * columns != 2)
            return false;
        if (chess)
            return true;
        // In xiangqi a piece next to the horse, in the direction of its longer stride, blocks it.
        // From 1 to 20 the horse goes two rows down, so cell 10 must be empty.
        return cells.isEmpty(rows == 2 ? from + signOf(dr) * width : from + signOf(dc));
    case ChessRole::cannon:
        if (chess || (dr != 0 && dc != 0))
            return false;
        // A cannon moves over empty cells like a rook but needs exactly one piece in between to
        // capture.
        return piecesBetween(from, to, variant, cells) == (cells.isEmpty(to) ? 0 : 1);
    case ChessRole::pawn:
        // The soldier steps forward anywhere and sideways only from relative row 5 on, past the
        // river; it has no backward step.
        if (!chess)
            return (dc == 0 && dr == forward) || (dr == 0 && columns == 1 && relative >= 5);
        // A pawn threatens both forward diagonals even when they are empty, and not the cell ahead
        // of it.
        if (mode == Mode::attack)
            return columns == 1 && dr == forward;
        if (columns == 1 && dr == forward)
            return !cells.isEmpty(to) || enPassant == to;
        if (dc == 0 && cells.isEmpty(to)) {
            if (dr == forward)
                return true;
            // Relative row 3 as the target of a double step means the pawn started on relative row
            // 1. For the first side, 52 to 36 lands on row 4 (7 - 4 = 3) and needs cell 44 empty.
            return dr == 2 * forward && relative == 3 && cells.isEmpty(from + forward * width);
        }
        return false;
    }
    return false;
}

std::optional<int> ChessPosition::kingSquare(ChessSide side, const ChessCells &cells, ChessVariant variant)
{
    for (int cell = 0; cell < cellCountOf(variant); ++cell) {
        if (cells.holds(cell, side, ChessRole::king))
            return cell;
    }
    return std::nullopt;
}

bool ChessPosition::isInCheck(ChessSide side, ChessVariant variant, const ChessCells &cells, std::optional<int>)
{
    const std::optional<int> king = kingSquare(side, cells, variant);
    // A side without a king counts as in check, so none of its moves passes leavesKingSafe().
    return !king || isAttacked(*king, otherSide(side), variant, cells);
}

// Looks outward from the target for each kind of attacker instead of trying every piece:
// the same answers as canMove in attack mode, at a fraction of the cost.
bool ChessPosition::isAttacked(int target, ChessSide attacker, ChessVariant variant, const ChessCells &cells)
{
    const int width = widthOf(variant);
    const int height = variant == ChessVariant::chess ? 8 : 10;
    const int row = target / width;
    const int column = target % width;
    auto onBoard = [&](int r, int c) { return r >= 0 && r < height && c >= 0 && c < width; };
    // The board test must come before the index is formed: column -1 of chess row 3 would give 23,
    // the last cell of row 2.
    auto holds = [&](int r, int c, ChessRole role) { return onBoard(r, c) && cells.holds(r * width + c, attacker, role); };
    // The target's row as the attacker counts it, so the palace and river limits below are those
    // of the attacker.
    const int relative = relativeRowFor(row, attacker, variant);

    if (variant == ChessVariant::chess) {
        // An attacking pawn stands one row back against its own direction. For a target on row 5 a
        // second-side pawn must be on row 4.
        const int pawnRow = row - forwardRows(attacker);
        if (holds(pawnRow, column - 1, ChessRole::pawn) || holds(pawnRow, column + 1, ChessRole::pawn))
            return true;
        for (const BoardStep step : knightSteps) {
            if (holds(row + step.dr, column + step.dc, ChessRole::knight))
                return true;
        }
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
                if ((dr || dc) && holds(row + dr, column + dc, ChessRole::king))
                    return true;
            }
        }
        for (int kind = 0; kind < 2; ++kind) {
            const BoardStep *steps = kind == 0 ? orthogonalSteps : diagonalSteps;
            const ChessRole slider = kind == 0 ? ChessRole::rook : ChessRole::bishop;
            for (int index = 0; index < 4; ++index) {
                int r = row + steps[index].dr;
                int c = column + steps[index].dc;
                // Stops at the first piece or past the edge. Past the edge `holds` is false, so no
                // separate test is needed.
                while (onBoard(r, c) && cells.isEmpty(r * width + c)) {
                    r += steps[index].dr;
                    c += steps[index].dc;
                }
                if (holds(r, c, slider) || holds(r, c, ChessRole::queen))
                    return true;
            }
        }
        return false;
    }

    // A king reaches along the whole column only against the other king, so the face-to-face rule
    // depends on what stands on the target.
    const bool targetIsKing = [&] {
        const std::optional<ChessPiece> piece = cells[target];
        return piece && piece->role == ChessRole::king;
    }();
    // Rooks, cannons and a facing king along the four lines.
    for (const BoardStep step : orthogonalSteps) {
        int r = row + step.dr;
        int c = column + step.dc;
        while (onBoard(r, c) && cells.isEmpty(r * width + c)) {
            r += step.dr;
            c += step.dc;
        }
        if (!onBoard(r, c))
            continue;
        if (holds(r, c, ChessRole::rook))
            return true;
        if (targetIsKing && step.dc == 0 && holds(r, c, ChessRole::king))
            return true;
        // The first piece met now serves as the cannon's screen, whichever side owns it. Only the
        // next piece behind it can be an attacking cannon.
        r += step.dr;
        c += step.dc;
        while (onBoard(r, c) && cells.isEmpty(r * width + c)) {
            r += step.dr;
            c += step.dc;
        }
        if (holds(r, c, ChessRole::cannon))
            return true;
    }
    // Horses, whose leg is the cell next to the horse toward the target.
    for (const BoardStep step : knightSteps) {
        // The step is the horse's own move toward the target, so it is subtracted to find the
        // horse. For a target at row 2, column 2 and the step (2, 1), the horse is at row 0,
        // column 1 and its leg at row 1, column 1.
        const int hr = row - step.dr;
        const int hc = column - step.dc;
        if (!holds(hr, hc, ChessRole::knight))
            continue;
        const int legRow = std::abs(step.dr) == 2 ? hr + signOf(step.dr) : hr;
        const int legColumn = std::abs(step.dc) == 2 ? hc + signOf(step.dc) : hc;
        if (cells.isEmpty(legRow * width + legColumn))
            return true;
    }
    // Soldiers: from behind, and from the side once the target lies across the river for them.
    if (holds(row - forwardRows(attacker), column, ChessRole::pawn))
        return true;
    if (relative >= 5 && (holds(row, column - 1, ChessRole::pawn) || holds(row, column + 1, ChessRole::pawn)))
        return true;
    // Advisors and the king cannot leave their palace, so they matter only for a target inside it.
    const bool inAttackerPalace = column >= 3 && column <= 5 && relative <= 2;
    if (inAttackerPalace) {
        for (const BoardStep step : diagonalSteps) {
            if (holds(row + step.dr, column + step.dc, ChessRole::advisor))
                return true;
        }
        // A king one step along a column was already found on the lines above.
        for (const BoardStep step : orthogonalSteps) {
            if (holds(row + step.dr, column + step.dc, ChessRole::king))
                return true;
        }
    }
    if (relative <= 4) {
        for (const BoardStep step : diagonalSteps) {
            // The horizontal and vertical range is checked by `holds` first; once the elephant is
            // known to be on the board, the cell between it and the target is too.
            if (holds(row + 2 * step.dr, column + 2 * step.dc, ChessRole::bishop)
                && cells.isEmpty((row + step.dr) * width + column + step.dc))
                return true;
        }
    }
    return false;
}

// Plays a move on a copy and leaves this position unchanged. Legality is not checked, and the move
// must carry its en passant, castling and promotion fields, since these side effects are not
// worked out here. An empty start cell returns the copy as it is, with the same side to move.
ChessPosition ChessPosition::after(const ChessMove &move) const
{
    ChessPosition next = *this;
    const std::optional<ChessPiece> moving = cells[move.from];
    if (!moving)
        return next;
    // In an en passant capture the target cell is empty, so the capture shows only in the move's
    // own field.
    const bool capture = !cells.isEmpty(move.to) || move.enPassantCapture.has_value();
    const bool chess = variant == ChessVariant::chess;
    // Pawn moves restart the count only in chess; in xiangqi just a capture does.
    if (capture || (chess && moving->role == ChessRole::pawn))
        next.quietPlies = 0;
    else
        next.quietPlies = quietPlies + 1;
    next.cells.set(move.from, std::nullopt);
    ChessPiece placed = *moving;
    if (move.promotion)
        placed.role = *move.promotion;
    next.cells.set(move.to, placed);
    if (chess) {
        next.enPassant.reset();
        // A difference of 16 is a double step, and the mean is the cell passed over: 52 to 36
        // gives 44. The reset above limits the chance to the very next move.
        if (moving->role == ChessRole::pawn && std::abs(move.from - move.to) == 16)
            next.enPassant = (move.from + move.to) / 2;
        if (move.enPassantCapture)
            next.cells.set(*move.enPassantCapture, std::nullopt);
        if (move.castleRook) {
            // The rook is read before its cell is cleared, then set on the cell the king crossed.
            // For the king going 60 to 62, the rook goes from 63 to 61.
            const std::optional<ChessPiece> rook = next.cells[*move.castleRook];
            next.cells.set(*move.castleRook, std::nullopt);
            next.cells.set((move.from + move.to) / 2, rook);
        }
        // A king move ends both rights of its side and keeps the other side's two bits.
        if (moving->role == ChessRole::king)
            next.castleMask &= moving->side == ChessSide::first ? 0b0011 : 0b1100;
        // Checking both ends covers a rook that leaves its corner and one that is captured there.
        // A rook going from 0 to 56 clears bits 0 and 2 at once.
        for (int bit = 0; bit < 4; ++bit) {
            if (chessCastleCells[bit] == move.from || chessCastleCells[bit] == move.to)
                next.castleMask &= uint8_t(~(1 << bit));
        }
    } else {
        next.enPassant.reset();
        next.castleMask = 0;
    }
    next.turn = otherSide(turn);
    return next;
}

// Destinations that the piece's geometry allows onto empty cells or enemy pieces other than
// the king, before checks; the caller sorts them.
void ChessPosition::pseudoTargets(int from, ChessPiece piece, std::vector<int> &targets) const
{
    const int width = widthOf(variant);
    const int height = variant == ChessVariant::chess ? 8 : 10;
    const int row = from / width;
    const int column = from % width;
    const ChessSide enemy = otherSide(piece.side);
    auto onBoard = [&](int r, int c) { return r >= 0 && r < height && c >= 0 && c < width; };
    // The enemy king is not a target, so no generated move captures it.
    auto takeable = [&](int cell) {
        return cells.isEmpty(cell) || (cells.holdsSide(cell, enemy) && !cells.holds(cell, enemy, ChessRole::king));
    };
    auto addIfTakeable = [&](int r, int c) {
        if (onBoard(r, c) && takeable(r * width + c))
            targets.push_back(r * width + c);
    };
    auto slide = [&](const BoardStep *steps, int count) {
        for (int index = 0; index < count; ++index) {
            int r = row + steps[index].dr;
            int c = column + steps[index].dc;
            // Collects the empty cells up to the first piece; that piece's cell is then added only
            // if it can be taken. Stepping past the edge adds nothing.
            while (onBoard(r, c) && cells.isEmpty(r * width + c)) {
                targets.push_back(r * width + c);
                r += steps[index].dr;
                c += steps[index].dc;
            }
            addIfTakeable(r, c);
        }
    };
    const int forward = forwardRows(piece.side);
    if (variant == ChessVariant::chess) {
        switch (piece.role) {
        case ChessRole::king:
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (dr || dc)
                        addIfTakeable(row + dr, column + dc);
            break;
        case ChessRole::queen:
            slide(orthogonalSteps, 4);
            slide(diagonalSteps, 4);
            break;
        case ChessRole::rook: slide(orthogonalSteps, 4); break;
        case ChessRole::bishop: slide(diagonalSteps, 4); break;
        case ChessRole::knight:
            for (const BoardStep step : knightSteps)
                addIfTakeable(row + step.dr, column + step.dc);
            break;
        case ChessRole::pawn: {
            const int r = row + forward;
            if (!onBoard(r, column))
                break;
            if (cells.isEmpty(r * width + column)) {
                targets.push_back(r * width + column);
                const int r2 = r + forward;
                // The second step is tried only when the first cell is empty, so a pawn cannot
                // jump a piece, and only when it ends on relative row 3, so it must begin on the
                // pawn's starting row.
                if (onBoard(r2, column) && relativeRowFor(r2, piece.side, variant) == 3 && cells.isEmpty(r2 * width + column))
                    targets.push_back(r2 * width + column);
            }
            for (const int c : {column - 1, column + 1}) {
                if (!onBoard(r, c))
                    continue;
                const int cell = r * width + c;
                // `takeable` alone would accept an empty diagonal cell, so a real piece is
                // required unless the cell is the en passant one.
                if ((!cells.isEmpty(cell) && takeable(cell)) || enPassant == cell)
                    targets.push_back(cell);
            }
            break;
        }
        default: break;
        }
        return;
    }
    // Sets no lower limit on the row: one row behind the own edge gives -1 and passes.
    // addIfTakeable() turns such cells down.
    auto inOwnPalace = [&](int r, int c) {
        return c >= 3 && c <= 5 && relativeRowFor(r, piece.side, variant) <= 2;
    };
    switch (piece.role) {
    case ChessRole::king:
        for (const BoardStep step : orthogonalSteps)
            if (inOwnPalace(row + step.dr, column + step.dc))
                addIfTakeable(row + step.dr, column + step.dc);
        break;
    case ChessRole::advisor:
        for (const BoardStep step : diagonalSteps)
            if (inOwnPalace(row + step.dr, column + step.dc))
                addIfTakeable(row + step.dr, column + step.dc);
        break;
    case ChessRole::bishop:
        for (const BoardStep step : diagonalSteps) {
            const int r = row + 2 * step.dr;
            const int c = column + 2 * step.dc;
            // The board test on the landing cell comes first, because it also guarantees that the
            // middle cell read afterwards is on the board.
            if (onBoard(r, c) && relativeRowFor(r, piece.side, variant) <= 4
                && cells.isEmpty((row + step.dr) * width + column + step.dc))
                addIfTakeable(r, c);
        }
        break;
    case ChessRole::knight:
        for (const BoardStep step : knightSteps) {
            const int legRow = std::abs(step.dr) == 2 ? row + signOf(step.dr) : row;
            const int legColumn = std::abs(step.dc) == 2 ? column + signOf(step.dc) : column;
            // The leg is looked up only after the landing cell is known to be on the board, which
            // puts the leg on the board as well.
            if (onBoard(row + step.dr, column + step.dc) && cells.isEmpty(legRow * width + legColumn))
                addIfTakeable(row + step.dr, column + step.dc);
        }
        break;
    case ChessRole::rook: slide(orthogonalSteps, 4); break;
    case ChessRole::cannon:
        for (const BoardStep step : orthogonalSteps) {
            int r = row + step.dr;
            int c = column + step.dc;
            // Empty cells before the first piece are plain moves. Beyond that piece nothing is
            // added until the next one, which can be captured over the screen.
            while (onBoard(r, c) && cells.isEmpty(r * width + c)) {
                targets.push_back(r * width + c);
                r += step.dr;
                c += step.dc;
            }
            if (!onBoard(r, c))
                continue;
            r += step.dr;
            c += step.dc;
            while (onBoard(r, c) && cells.isEmpty(r * width + c)) {
                r += step.dr;
                c += step.dc;
            }
            if (onBoard(r, c) && !cells.isEmpty(r * width + c))
                addIfTakeable(r, c);
        }
        break;
    case ChessRole::pawn:
        addIfTakeable(row + forward, column);
        // The soldier's present row decides, since a sideways step keeps it.
        if (relativeRowFor(row, piece.side, variant) >= 5) {
            addIfTakeable(row, column - 1);
            addIfTakeable(row, column + 1);
        }
        break;
    default: break;
    }
}

bool ChessPosition::leavesKingSafe(const ChessMove &move) const
{
    const ChessPosition next = after(move);
    // `turn` is still the side that moves, while next.turn has already passed to the opponent. For
    // xiangqi this also rejects moves that open the column between the kings.
    return !isInCheck(turn, variant, next.cells);
}

// Visits moves ordered by start cell, then target cell, then promotion role. With `firstOnly` it
// stops after the first legal target, which may still mean four visits when that target is a
// promotion. The result is true only for such an early stop; without `firstOnly` it is false even
// when moves were visited.
template <class Visitor>
bool ChessPosition::forEachLegalMove(bool firstOnly, Visitor &&visit) const
{
    const bool chess = variant == ChessVariant::chess;
    const int width = widthOf(variant);
    std::vector<int> targets;
    targets.reserve(32);
    for (int from = 0; from < cellCount(); ++from) {
        if (!cells.holdsSide(from, turn))
            continue;
        const ChessPiece piece = *cells[from];
        targets.clear();
        pseudoTargets(from, piece, targets);
        const int home = turn == ChessSide::first ? 60 : 4;
        const bool mayCastle = chess && piece.role == ChessRole::king && from == home;
        if (mayCastle) {
            for (const int to : {home - 2, home + 2}) {
                // The rook stands four columns to the left or three to the right of the king: for
                // home 60 that is 56 or 63.
                const int rook = to < home ? home - 4 : home + 3;
                // The right alone does not prove that the rook is there, so the cell is checked
                // too.
                if (!hasCastleRight(rook) || !cells.holds(rook, turn, ChessRole::rook))
                    continue;
                // Covers the whole gap, including the cell next to the left rook that the king
                // does not cross.
                if (piecesBetween(home, rook, variant, cells) != 0)
                    continue;
                // Castling out of check is not allowed.
                if (isAttacked(home, otherSide(turn), variant, cells))
                    continue;
                // Puts the king on the cell it crosses, 59 or 61 for home 60, to see whether it
                // would be in check there. The landing cell is left to leavesKingSafe() further
                // down.
                ChessCells stepped = cells;
                stepped.set(home, std::nullopt);
                stepped.set(home + (to < home ? -1 : 1), piece);
                if (isInCheck(turn, variant, stepped))
                    continue;
                // Subtracting from -1 keeps each mark negative and reversible: 62 becomes -63, and
                // -1 - (-63) gives 62 again.
                targets.push_back(-1 - to); // marked as castling, sorted below by its cell
            }
        }
        std::sort(targets.begin(), targets.end(), [](int a, int b) {
            return (a < 0 ? -1 - a : a) < (b < 0 ? -1 - b : b);
        });
        for (const int target : targets) {
            ChessMove move{from, target < 0 ? -1 - target : target, std::nullopt, std::nullopt, std::nullopt};
            if (target < 0) {
                move.castleRook = move.to < from ? from - 4 : from + 3;
            } else if (chess && piece.role == ChessRole::pawn && enPassant == move.to && cells.isEmpty(move.to)) {
                // The captured pawn is one row behind the target as the mover sees it. When a
                // first-side pawn goes 52 to 36, the second side captures on 44 and removes 44 - 8
                // = 36.
                move.enPassantCapture = turn == ChessSide::second ? move.to - 8 : move.to + 8;
            }
            // Tested once before the promotion roles are filled in: the new role does not change
            // which lines to the mover's own king are blocked.
            if (!leavesKingSafe(move))
                continue;
            const int lastRow = turn == ChessSide::first ? 0 : 7;
            if (chess && piece.role == ChessRole::pawn && move.to / width == lastRow) {
                for (const ChessRole role : {ChessRole::queen, ChessRole::rook, ChessRole::bishop, ChessRole::knight}) {
                    move.promotion = role;
                    visit(move);
                }
            } else {
                visit(move);
            }
            if (firstOnly)
                return true;
        }
    }
    return false;
}

std::vector<ChessMove> ChessPosition::legalMoves(bool firstOnly) const
{
    std::vector<ChessMove> moves;
    forEachLegalMove(firstOnly, [&](const ChessMove &move) { moves.push_back(move); });
    return moves;
}

// Counts without building a list. A pawn move to the last row counts four times, once for each
// promotion role.
int ChessPosition::legalMoveCount() const
{
    int count = 0;
    forEachLegalMove(false, [&](const ChessMove &) { ++count; });
    return count;
}

// Looks at the pieces of both sides together. In xiangqi the game is drawn once only kings,
// advisors and elephants remain, as none of these can cross the river to attack.
bool ChessPosition::insufficientMaterial(ChessVariant variant, const ChessCells &cells)
{
    const int width = widthOf(variant);
    int others = 0;
    int knights = 0;
    int bishops = 0;
    int bishopColours = 0; // bit 0: a bishop on colour 0, bit 1: on colour 1
    bool onlyAdvisorsAndElephants = true;
    for (int cell = 0; cell < cellCountOf(variant); ++cell) {
        const std::optional<ChessPiece> piece = cells[cell];
        if (!piece || piece->role == ChessRole::king)
            continue;
        ++others;
        if (piece->role != ChessRole::advisor && piece->role != ChessRole::bishop)
            onlyAdvisorsAndElephants = false;
        if (piece->role == ChessRole::knight)
            ++knights;
        if (piece->role == ChessRole::bishop) {
            ++bishops;
            // The parity of row plus column gives the cell's colour: cell 58 (7 + 2) is odd and
            // cell 61 (7 + 5) even, so bishops on both set the mask to 0b11.
            bishopColours |= 1 << ((cell / width + cell % width) % 2);
        }
    }
    if (variant == ChessVariant::xiangqi)
        return onlyAdvisorsAndElephants;
    // A single knight cannot mate; two knights do not count as a draw here.
    if (others == 1 && knights == 1)
        return true;
    // True for bare kings, where both counts are zero, and for any number of bishops that all
    // stand on one colour, whoever owns them.
    return bishops == others && bishopColours != 0b11;
}

// Gives the en passant cell only if the side to move has a pawn that can legally capture there.
// Otherwise a double step nobody can answer would make two equal positions look different to the
// repetition check.
std::optional<int> ChessPosition::liveEnPassant(const ChessPosition &position)
{
    if (!position.enPassant)
        return std::nullopt;
    const int cell = *position.enPassant;
    const ChessSide mover = position.turn;
    // The pawn that made the double step lies one row beyond the en passant cell, against the
    // mover's direction; a capturing pawn must stand beside it.
    const int pawn = mover == ChessSide::second ? cell - 8 : cell + 8;
    for (const int neighbour : {pawn - 1, pawn + 1}) {
        // Numbers next to each other can lie on different rows: beside a pawn on 32, cell 31 ends
        // the row before and is skipped.
        if (neighbour < 0 || neighbour >= 64 || neighbour / 8 != pawn / 8)
            continue;
        if (!position.cells.holds(neighbour, mover, ChessRole::pawn))
            continue;
        const ChessMove capture{neighbour, cell, std::nullopt, pawn, std::nullopt};
        // Plays the capture in full, since taking two pawns off one row can open a line to the
        // mover's king.
        if (!isInCheck(mover, position.variant, position.after(capture).cells))
            return cell;
    }
    return std::nullopt;
}

} // namespace kivora
