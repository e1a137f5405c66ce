/*
 * Derives what the fruit-code board shows from the current round, and sends the player's choices
 * out as moves. The slot that palette and clear act on comes from targetSlot, which combines the
 * local selection with the draft. The draft is not edited here; a sent move shows once setRound
 * delivers the changed round.
 */
#include "Kivora/LogicGames/FruitCodeBoardModel.h"

#include "KivoraCore/Puzzles/FruitCode.h"

#include <QStringList>
#include <QVariantMap>

namespace kivora {

FruitCodeBoardModel::FruitCodeBoardModel(QObject *parent) : QObject(parent) {}

void FruitCodeBoardModel::setRound(const LogicRoundValue &round)
{
    if (round == m_round)
        return;
    m_round = round;
    // A code with fewer slots than the selection assumes drops the selection.
    if (m_selected && *m_selected >= slotCount())
        m_selected.reset();
    emit roundChanged();
    // Sent even if the selection stayed, because targetSlot and canClear also depend on the draft.
    emit selectionChanged();
}

int FruitCodeBoardModel::slotCount() const
{
    return code() ? int(code()->draft.size()) : 0;
}

int FruitCodeBoardModel::paletteCount() const
{
    // Six is the number of fruits that fruitName can name.
    return code() ? qBound(0, code()->paletteCount, 6) : 0;
}

bool FruitCodeBoardModel::over() const
{
    // The code counts as over, won or lost, as soon as it reveals its answer.
    return code() && code()->revealedAnswer().has_value();
}

bool FruitCodeBoardModel::won() const
{
    return code() && code()->isWon();
}

// The selected slot, else the first empty one, else the last. A draft of apple, empty, empty gives
// 1; a full draft of four gives 3. An empty draft, like a missing code, gives −1.
int FruitCodeBoardModel::targetSlot() const
{
    if (m_selected)
        return *m_selected;
    if (!code())
        return -1;
    const qsizetype empty = code()->draft.indexOf(std::nullopt);
    return empty >= 0 ? int(empty) : slotCount() - 1;
}

QString FruitCodeBoardModel::caption() const
{
    if (over())
        return QStringLiteral("本局密码");
    // The attempt under way is one more than those made: after two guesses it is number 3.
    return QStringLiteral("第 %1 次尝试").arg(code() ? code()->history.size() + 1 : 1);
}

bool FruitCodeBoardModel::canGuess() const
{
    return code() && !over() && !code()->draft.contains(std::nullopt);
}

bool FruitCodeBoardModel::canClear() const
{
    // A target of −1 reads as an empty optional, so there is nothing to clear.
    return code() && !over() && code()->draft.value(targetSlot()).has_value();
}

QVariantList FruitCodeBoardModel::attempts() const
{
    QVariantList rows;
    if (!code())
        return rows;
    // Walks backwards but keeps the original numbering: three guesses come out as 3, 2, 1.
    for (qsizetype i = code()->history.size() - 1; i >= 0; --i) {
        const FruitCode::Guess &guess = code()->history.at(i);
        QStringList names;
        QVariantList fruits;
        for (int fruit : guess.fruits) {
            names.append(fruitName(fruit));
            fruits.append(fruit);
        }
        rows.append(QVariantMap{
            {QStringLiteral("number"), int(i + 1)},
            {QStringLiteral("fruits"), fruits},
            {QStringLiteral("fruitNames"), names.join(QStringLiteral("、"))},
            {QStringLiteral("feedback"), QStringLiteral("位置对 %1   仅水果对 %2").arg(guess.exact).arg(guess.misplaced)}});
    }
    return rows;
}

int FruitCodeBoardModel::slotFruit(int slot) const
{
    if (!code())
        return -1;
    // The answer replaces the whole draft, so slots the player filled wrongly show the right
    // fruit.
    if (const std::optional<QList<int>> answer = code()->revealedAnswer())
        return answer->value(slot, -1);
    return code()->draft.value(slot).value_or(-1);
}

QString FruitCodeBoardModel::slotAccessibleName(int slot) const
{
    const int fruit = slotFruit(slot);
    return QStringLiteral("密码第 %1 位，").arg(slot + 1) + (fruit >= 0 ? fruitName(fruit) : QStringLiteral("待填"));
}

QString FruitCodeBoardModel::fruitName(int fruit)
{
    static const QStringList names{QStringLiteral("苹果"), QStringLiteral("梨"),   QStringLiteral("葡萄"),
                                   QStringLiteral("樱桃"), QStringLiteral("柠檬"), QStringLiteral("桃子")};
    // An unknown fruit, −1 included, has an empty name.
    return names.value(fruit);
}

void FruitCodeBoardModel::tapSlot(int slot)
{
    if (!over() && slot >= 0 && slot < slotCount())
        setSelected(slot);
}

void FruitCodeBoardModel::pickFruit(int fruit)
{
    // Read before the selection is cleared; afterwards it would name the first empty slot, not the
    // one clicked. Clearing it makes the next pick go on to the next gap.
    const int slot = targetSlot();
    if (over() || slot < 0)
        return;
    setSelected(std::nullopt);
    emit move(LogicMoveValue(LogicMove::fruit(fruit, slot)));
}

// Unlike a pick, this keeps the selection, so the next fruit goes into the slot just cleared.
void FruitCodeBoardModel::clearSlot()
{
    if (canClear())
        emit move(LogicMoveValue(LogicMove::fruit(std::nullopt, targetSlot())));
}

void FruitCodeBoardModel::guess()
{
    if (!canGuess())
        return;
    // The selection is dropped before the move is sent, so the next draft fills from its first
    // empty slot.
    setSelected(std::nullopt);
    emit move(LogicMoveValue(LogicMove::guess()));
}

void FruitCodeBoardModel::setSelected(std::optional<int> slot)
{
    if (slot == m_selected)
        return;
    m_selected = slot;
    emit selectionChanged();
}

} // namespace kivora
