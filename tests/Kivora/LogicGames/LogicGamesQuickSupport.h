#pragma once

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"

#include <QObject>
#include <QVariantList>

#include <memory>
#include <vector>

namespace kivora {
class Trainer;
}

namespace kivora::test {

/// What the logic page's Qt Quick tests cannot do in QML (singleton
/// `KivoraTest.LogicTest`): rounds made to order, the host's part of applying a board's
/// move, and learning-window models over fresh training databases.
class LogicGamesQuickSupport : public QObject {
    Q_OBJECT

public:
    LogicGamesQuickSupport();
    ~LogicGamesQuickSupport() override;

    /// A fresh round of `kind` (a LogicGameKind case) at `difficulty` and `level`.
    Q_INVOKABLE kivora::LogicRoundValue round(int kind, int difficulty, int level) const;
    /// `round` after `move`, as the store would apply it (revision left alone).
    Q_INVOKABLE kivora::LogicRoundValue applied(const kivora::LogicRoundValue &round,
                                                const kivora::LogicMoveValue &move) const;
    /// A move as short text: "seat 3@2", "rotate 5", "weave 0,1,2=ink"...
    Q_INVOKABLE QString moveText(const kivora::LogicMoveValue &move) const;
    /// The hidden code of a fruit-code round (fruit numbers by slot); empty for another kind.
    Q_INVOKABLE QList<int> codeAnswer(const kivora::LogicRoundValue &round) const;
    /// The cells of the level's picture (a nonogram round).
    Q_INVOKABLE QList<int> pictureCells(const kivora::LogicRoundValue &round) const;
    /// A learning-window model over a new child's training database, kept until the end.
    Q_INVOKABLE QObject *newStore();

private:
    struct Child;
    std::vector<std::unique_ptr<Child>> m_children;
};

} // namespace kivora::test
