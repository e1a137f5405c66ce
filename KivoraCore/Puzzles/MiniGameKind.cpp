/*
 * Gives every mini-game an id, a title and a symbol, and builds the shared list of all games. A
 * kind is a case plus an inner number, and boardKind and logicKind turn that number back into the
 * inner kind or return nothing. textsOf tries those two first and falls back to the fixed texts of
 * the single games, so the three text getters all follow one path.
 */
#include "KivoraCore/Puzzles/MiniGameKind.h"

#include <QHashFunctions>

#include <array>

namespace kivora {

namespace {

struct KindTexts {
    QString id;
    QString title;
    QString symbol;
};

// Indexed by the BoardGameKind value, so the entries must keep that enum's order.
constexpr std::array<const char *, BoardGameKind::caseCount> boardSymbols{
    "flag.2.crossed.fill", "circle.grid.3x3.fill",   "circle.lefthalf.filled", "pawprint.fill",
    "circle.grid.cross",   "checkerboard.rectangle", "square.grid.3x3",
};

/// The four cases without an inner kind, by their place in `Case`.
KindTexts singleGameTexts(MiniGameKind::Case value)
{
    switch (value) {
    case MiniGameKind::Case::letterRain:
        return {QStringLiteral("letterRain"), QStringLiteral("字母雨"), QStringLiteral("keyboard")};
    case MiniGameKind::Case::sudoku:
        return {QStringLiteral("sudoku"), QStringLiteral("数独"), QStringLiteral("square.grid.3x3.square")};
    case MiniGameKind::Case::sokoban:
        return {QStringLiteral("sokoban"), QStringLiteral("推箱子"), QStringLiteral("shippingbox.fill")};
    default:
        // Reached for huarong alone, because textsOf deals with board and logic before calling
        // this.
        return {QStringLiteral("huarong"), QStringLiteral("华容道"), QStringLiteral("rectangle.split.3x3")};
    }
}

/// Board games and logic puzzles take their id and title from their inner kind.
KindTexts textsOf(const MiniGameKind &kind)
{
    if (const auto board = kind.boardKind())
        return {board->rawValue(), board->title(), QString::fromUtf8(boardSymbols[board->value()])};
    if (const auto logic = kind.logicKind())
        return {logic->rawValue(), logic->title(), logic->symbol()};
    return singleGameTexts(kind.value());
}

// The order of the appends is the order callers see in allCases.
QList<MiniGameKind> makeAllCases()
{
    QList<MiniGameKind> kinds;
    for (BoardGameKind board : BoardGameKind::allCases())
        kinds.append(MiniGameKind::board(board));
    kinds << MiniGameKind::letterRain() << MiniGameKind::sudoku() << MiniGameKind::sokoban()
          << MiniGameKind::huarong();
    for (LogicGameKind logic : LogicGameKind::allCases())
        kinds.append(MiniGameKind::logic(logic));
    return kinds;
}

} // namespace

const QList<MiniGameKind> &MiniGameKind::allCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<MiniGameKind> kinds = makeAllCases();
    return kinds;
}

std::optional<BoardGameKind> MiniGameKind::boardKind() const
{
    // The case must be tested before the cast, since board and logic number their inner kinds
    // separately: inner 1 under logic is mirrors, but under board it is a board game.
    if (m_case != Case::board)
        return std::nullopt;
    return BoardGameKind(static_cast<BoardGameKind::Case>(m_inner));
}

std::optional<LogicGameKind> MiniGameKind::logicKind() const
{
    if (m_case != Case::logic)
        return std::nullopt;
    return LogicGameKind(static_cast<LogicGameKind::Case>(m_inner));
}

QString MiniGameKind::id() const
{
    return textsOf(*this).id;
}

QString MiniGameKind::title() const
{
    return textsOf(*this).title;
}

QString MiniGameKind::symbol() const
{
    return textsOf(*this).symbol;
}

size_t qHash(const MiniGameKind &kind, size_t seed) noexcept
{
    seed = qHashMulti(seed, static_cast<int>(kind.value()));
    // All board games share one case, as do all logic puzzles, so the id word is mixed in to tell
    // them apart. For the single games the case is enough.
    if (kind.boardKind() || kind.logicKind())
        seed = qHash(kind.id(), seed);
    return seed;
}

} // namespace kivora
