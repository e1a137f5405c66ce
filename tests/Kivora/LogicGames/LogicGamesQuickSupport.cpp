/*
 * Rounds travel through these helpers as values: each one unpacks a LogicRoundValue, reads or
 * copies what lies inside and hands back a new value. Only newStore leaves something behind, a
 * Child in m_children that lives as long as the support object.
 */
#include "tests/Kivora/LogicGames/LogicGamesQuickSupport.h"

#include "KivoraCore/Trainer/Trainer.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"

#include <QQmlEngine>

namespace kivora::test {

struct LogicGamesQuickSupport::Child {
    testing::LedgerStore ledger;
    // The empty deleter makes this a non-owning handle. The ledger owns the store, so it is
    // declared first and destroyed last.
    std::shared_ptr<TrainingStore> store{&ledger.store(), [](TrainingStore *) {}};
    // The lambda captures this, so a Child must keep its address; holding it by unique_ptr does
    // that while the vector grows.
    Trainer trainer{[this] { return store; }, [] { return true; }};
};

LogicGamesQuickSupport::LogicGamesQuickSupport() = default;
// Defined here, where Child is complete, because the unique_ptr elements must be able to delete
// it.
LogicGamesQuickSupport::~LogicGamesQuickSupport() = default;

LogicRoundValue LogicGamesQuickSupport::round(int kind, int difficulty, int level) const
{
    return LogicRoundValue(LogicRound(LogicGameKind(LogicGameKind::Case(kind)), ComputerDifficulty(difficulty), level));
}

LogicRoundValue LogicGamesQuickSupport::applied(const LogicRoundValue &round, const LogicMoveValue &move) const
{
    // A value without a round comes back unchanged instead of being dereferenced.
    if (!round.round())
        return round;
    LogicRound next = *round.round();
    next.apply(move.move());
    return LogicRoundValue(next);
}

QString LogicGamesQuickSupport::moveText(const LogicMoveValue &move) const
{
    return testing::moveText(move.move());
}

QList<int> LogicGamesQuickSupport::codeAnswer(const LogicRoundValue &round) const
{
    const FruitCode *code = round.puzzle<FruitCode>();
    return code ? code->answer : QList<int>();
}

QList<int> LogicGamesQuickSupport::pictureCells(const LogicRoundValue &round) const
{
    QList<int> cells;
    if (const NonogramLayout *layout = round.nonogramLayout()) {
        // Entries starting .#.#. add 1 and 3 to the list.
        for (int cell = 0; cell < layout->pattern.size(); ++cell) {
            if (layout->pattern.at(cell))
                cells.append(cell);
        }
    }
    return cells;
}

QObject *LogicGamesQuickSupport::newStore()
{
    m_children.push_back(std::make_unique<Child>());
    Trainer &trainer = m_children.back()->trainer;
    trainer.openStore();
    // The support keeps it; QML must not collect it.
    QQmlEngine::setObjectOwnership(&trainer, QQmlEngine::CppOwnership);
    return &trainer;
}

} // namespace kivora::test
