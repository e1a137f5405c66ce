#pragma once

#include "KivoraCore/Puzzles/LogicRound.h"
#include "KivoraCore/Puzzles/MirrorLayout.h"
#include "KivoraCore/Puzzles/NonogramLayout.h"
#include "KivoraCore/Puzzles/SeatLayout.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// The round of the logic page as QML holds it: the value type `logicRound`, exactly as the
/// training store returned it, handed to the boards and the status panel. It gives each
/// board its level (the entry of the kind's table for the round's difficulty and level)
/// and its play state. A default-made value holds no round.
class LogicRoundValue {
    Q_GADGET
    QML_VALUE_TYPE(logicRound)
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(int difficulty READ difficulty CONSTANT)
    Q_PROPERTY(int level READ level CONSTANT)
    Q_PROPERTY(int revision READ revision CONSTANT)
    /// The level is won: the store settled its prize (also one of 0 tickets).
    Q_PROPERTY(bool won READ won CONSTANT)

public:
    LogicRoundValue() = default;
    explicit LogicRoundValue(const LogicRound &round) : m_round(round) {}

    const std::optional<LogicRound> &round() const { return m_round; }
    bool valid() const { return m_round.has_value(); }
    QString idText() const;
    int kind() const { return m_round ? int(m_round->kind.value()) : -1; }
    int difficulty() const { return m_round ? int(m_round->difficulty) : -1; }
    int level() const { return m_round ? m_round->level : 0; }
    int revision() const { return m_round ? m_round->revision : 0; }
    bool won() const { return m_round && m_round->prize.has_value(); }

    /// The play state of the round's kind; none for a round of another kind (or no round).
    template <class Puzzle>
    const Puzzle *puzzle() const
    {
        return m_round ? std::get_if<Puzzle>(&m_round->state.puzzle) : nullptr;
    }
    /// The level of a seating, mirror or nonogram round; none for another kind.
    const SeatLayout *seatLayout() const;
    const MirrorLayout *mirrorLayout() const;
    const NonogramLayout *nonogramLayout() const;

    friend bool operator==(const LogicRoundValue &, const LogicRoundValue &) = default;

private:
    template <class Layout>
    const Layout *layoutOf(LogicGameKind kind) const
    {
        if (!m_round || m_round->kind != kind)
            return nullptr;
        const QList<Layout> &table = Layout::levels(m_round->difficulty);
        const int index = m_round->level - 1;
        return index >= 0 && index < table.size() ? &table.at(index) : nullptr;
    }

    std::optional<LogicRound> m_round;
};

} // namespace kivora
