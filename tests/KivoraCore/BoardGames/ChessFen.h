/*
 * Converts between position text and ChessPosition in both directions and counts move trees, so
 * that a test can hand one position to the engine and to an outside program. The letter table
 * serves both directions: reading tries each role against it, writing looks the role up. Cells are
 * numbered row by row from the top left, as row * width + column, and uppercase letters belong to
 * the first side.
 */
#pragma once

// Forsyth-Edwards text of chess and xiangqi positions, to speak with the perft oracles
// (stockfish, fairy-stockfish). Xiangqi uses fairy-stockfish's letters: r n b a k c p.

#include "KivoraCore/BoardGames/ChessPosition.h"

#include <QString>
#include <QStringList>

namespace kivora::test {

inline QChar chessFenLetter(ChessRole role)
{
    switch (role) {
    case ChessRole::king: return u'k';
    case ChessRole::queen: return u'q';
    case ChessRole::rook: return u'r';
    case ChessRole::bishop: return u'b';
    case ChessRole::knight: return u'n';
    case ChessRole::pawn: return u'p';
    case ChessRole::advisor: return u'a';
    case ChessRole::cannon: return u'c';
    }
    return u'?';
}

inline ChessPosition chessFromFen(ChessVariant variant, const QString &fen)
{
    // value() yields an empty string for an absent field, so short text still parses: first side
    // to move, no castling rights, no en passant cell, zero quiet plies.
    const QStringList fields = fen.split(u' ', Qt::SkipEmptyParts);
    ChessPosition position;
    position.variant = variant;
    const int width = ChessPosition::widthOf(variant);
    const QStringList rows = fields.value(0).split(u'/');
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        for (const QChar letter : rows[row]) {
            if (letter.isDigit()) {
                column += letter.digitValue();
                continue;
            }
            const ChessSide side = letter.isUpper() ? ChessSide::first : ChessSide::second;
            // Relies on the roles being numbered 0 to 7. A letter that matches none still takes up
            // a column and leaves its cell unset.
            for (int role = 0; role < 8; ++role) {
                if (chessFenLetter(ChessRole(role)) == letter.toLower())
                    position.cells.set(row * width + column, ChessPiece{side, ChessRole(role)});
            }
            ++column;
        }
    }
    position.turn = fields.value(1) == u"b" ? ChessSide::second : ChessSide::first;
    if (variant == ChessVariant::chess) {
        // A right is stored as the cell of its rook's corner: 63 and 56 on the bottom row, 7 and 0
        // on the top one.
        std::set<int> rights;
        const QString castling = fields.value(2);
        if (castling.contains(u'K')) rights.insert(63);
        if (castling.contains(u'Q')) rights.insert(56);
        if (castling.contains(u'k')) rights.insert(7);
        if (castling.contains(u'q')) rights.insert(0);
        position.setCastleRights(rights);
        // The text c6 becomes 2 + 8 * (8 - 6) = 18. A lone dash fails the length test and sets
        // nothing.
        const QString passant = fields.value(3);
        if (passant.size() == 2)
            position.enPassant = (passant[0].unicode() - 'a') + 8 * (8 - passant[1].digitValue());
    }
    position.quietPlies = fields.value(4, QStringLiteral("0")).toInt();
    return position;
}

inline QString chessToFen(const ChessPosition &position)
{
    const int width = ChessPosition::widthOf(position.variant);
    const int height = position.cellCount() / width;
    QStringList rows;
    for (int row = 0; row < height; ++row) {
        QString text;
        int empty = 0;
        for (int column = 0; column < width; ++column) {
            const std::optional<ChessPiece> piece = position.cells[row * width + column];
            if (!piece) {
                ++empty;
                continue;
            }
            if (empty)
                text += QString::number(empty);
            empty = 0;
            const QChar letter = chessFenLetter(piece->role);
            text += piece->side == ChessSide::first ? letter.toUpper() : letter;
        }
        // A row can end in empty cells, so the count is written once more here, as for the last 3
        // of 4k3.
        if (empty)
            text += QString::number(empty);
        rows << text;
    }
    QString castling;
    if (position.hasCastleRight(63)) castling += u'K';
    if (position.hasCastleRight(56)) castling += u'Q';
    if (position.hasCastleRight(7)) castling += u'k';
    if (position.hasCastleRight(0)) castling += u'q';
    QString passant = QStringLiteral("-");
    // Cell 44 becomes e3: 44 % 8 = 4 gives the letter and 8 - 44 / 8 = 3 the digit.
    if (position.enPassant)
        passant = QChar(u'a' + *position.enPassant % 8) + QString::number(8 - *position.enPassant / 8);
    // The last field is a constant 1, because chessFromFen drops the move number. Text that is
    // read and written again can differ there.
    return QStringLiteral("%1 %2 %3 %4 %5 1")
        .arg(rows.join(u'/'), position.turn == ChessSide::first ? QStringLiteral("w") : QStringLiteral("b"),
             castling.isEmpty() ? QStringLiteral("-") : castling, passant)
        .arg(position.quietPlies);
}

inline qint64 chessPerft(const ChessPosition &position, int depth)
{
    // Depth 1 is answered by the count alone, without building the positions after the last moves.
    // The chess opening gives 20 at depth 1 and, with 20 replies to each move, 400 at depth 2.
    if (depth <= 1)
        return depth == 1 ? position.legalMoveCount() : 1;
    qint64 nodes = 0;
    for (const ChessMove &move : position.legalMoves())
        nodes += chessPerft(position.after(move), depth - 1);
    return nodes;
}

} // namespace kivora::test
