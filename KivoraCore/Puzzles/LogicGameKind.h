#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QJsonValue>
#include <QString>

#include <array>
#include <cstddef>

namespace kivora {

/// The four logic puzzles.
///
///   LogicGameKind kind = LogicGameKind::mirrors;
///   kind.rawValue();   // "mirrors"
///   kind.title();      // "镜子点灯"
class LogicGameKind {
public:
    enum Case : int { seating, mirrors, codeBreaker, nonogram };
    static constexpr int caseCount = 4;

    constexpr LogicGameKind(Case value) : m_case(value) {}

    /// Every logic puzzle in declaration order.
    static constexpr std::array<LogicGameKind, caseCount> allCases()
    {
        return {seating, mirrors, codeBreaker, nonogram};
    }

    constexpr Case value() const { return m_case; }
    /// The case name, e.g. "codeBreaker": the puzzle's id word in stored keys and win ids.
    QString rawValue() const;
    /// The Chinese name shown for the puzzle, e.g. "密码侦探".
    QString title() const;
    /// The name of the puzzle's symbol, e.g. "lock.open.fill".
    QString symbol() const;
    /// The levels at `difficulty`: the length of the kind's level table, 1 for the fruit code.
    int levelCount(ComputerDifficulty difficulty) const;

    /// Its id word; any other word throws DecodingError.
    static LogicGameKind fromJson(const QJsonValue &value);
    QJsonValue toJson() const { return rawValue(); }

    constexpr bool operator==(const LogicGameKind &) const = default;

private:
    Case m_case;
};

inline size_t qHash(LogicGameKind kind, size_t seed = 0) noexcept
{
    return seed ^ static_cast<size_t>(kind.value());
}

} // namespace kivora
