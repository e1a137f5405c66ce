#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"
#include "KivoraCore/Puzzles/LogicGameKind.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace kivora {

/// One game of the mini-game area: a board game, letter rain, Sudoku, Sokoban, Huarong or
/// a logic puzzle. Its id word names it outside the user interface (prize settings, win
/// ids, cover files); it has no stored form of its own.
///
///   MiniGameKind kind = MiniGameKind::board(BoardGameKind::go);
///   kind.id();      // "go"
///   kind.title();   // "围棋"
class MiniGameKind {
public:
    /// The cases in declaration order; `board` and `logic` carry an inner kind.
    enum class Case { board, letterRain, sudoku, sokoban, huarong, logic };

    static MiniGameKind board(BoardGameKind kind) { return MiniGameKind(Case::board, kind.value()); }
    static MiniGameKind logic(LogicGameKind kind) { return MiniGameKind(Case::logic, kind.value()); }
    static MiniGameKind letterRain() { return MiniGameKind(Case::letterRain); }
    static MiniGameKind sudoku() { return MiniGameKind(Case::sudoku); }
    static MiniGameKind sokoban() { return MiniGameKind(Case::sokoban); }
    static MiniGameKind huarong() { return MiniGameKind(Case::huarong); }

    /// The fifteen games in shelf order: the seven board games, letter rain, Sudoku,
    /// Sokoban, Huarong, then the four logic puzzles. Built once and shared.
    static const QList<MiniGameKind> &allCases();

    Case value() const { return m_case; }
    std::optional<BoardGameKind> boardKind() const;
    std::optional<LogicGameKind> logicKind() const;

    /// The id word: the inner kind's raw value for board games and logic puzzles, else
    /// "letterRain", "sudoku", "sokoban" or "huarong".
    QString id() const;
    /// The Chinese title: the inner kind's title for board games and logic puzzles.
    QString title() const;
    /// The name of the game's symbol.
    QString symbol() const;

    bool operator==(const MiniGameKind &) const = default;

private:
    explicit MiniGameKind(Case value, int inner = -1) : m_case(value), m_inner(inner) {}

    Case m_case;
    /// The inner kind's case of `board` and `logic`; -1 for the other cases.
    int m_inner;
};

/// Consistent with equality: the case, then the inner kind's id word.
size_t qHash(const MiniGameKind &kind, size_t seed = 0) noexcept;

} // namespace kivora
