#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace kivora {

/// The seven two-player board games, one table each per child.
///
///   BoardGameKind kind = BoardGameKind::go;
///   kind.rawValue();   // "go"
///   kind.title();      // "围棋"
class BoardGameKind {
public:
    enum Case : int { junqi, gomoku, reversi, jungle, xiangqi, chess, go };
    static constexpr int caseCount = 7;

    constexpr BoardGameKind(Case value) : m_case(value) {}

    /// Every board game in declaration order.
    static constexpr std::array<BoardGameKind, caseCount> allCases()
    {
        return {junqi, gomoku, reversi, jungle, xiangqi, chess, go};
    }

    constexpr Case value() const { return m_case; }
    /// The case name, "junqi" to "go": the game's id word in stored keys.
    QString rawValue() const;
    /// The Chinese name shown for the game, e.g. "纸上军棋".
    QString title() const;
    /// The name in the board page's HTML title, e.g. "军棋".
    QString pageTitle() const;
    /// The symbol name of the game's icon.
    QString symbol() const;
    /// One sentence on the rules.
    QString summary() const;
    /// The board page in the web resources: "index.html" for junqi, else "<raw value>.html".
    QString pageFile() const;

    constexpr bool operator==(const BoardGameKind &) const = default;

private:
    Case m_case;
};

inline size_t qHash(BoardGameKind kind, size_t seed = 0) noexcept
{
    return seed ^ static_cast<size_t>(kind.value());
}

} // namespace kivora
