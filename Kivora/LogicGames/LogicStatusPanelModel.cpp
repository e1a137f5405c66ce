/*
 * Derives the panel's contents from the round on every read and caches nothing. Each getter asks
 * the round for the layout or play state of its own kind, and answers with an empty, false or
 * default value when the round is of another kind. New data comes in through setRound(), whose one
 * signal makes QML read all the other properties again.
 */
#include "Kivora/LogicGames/LogicStatusPanelModel.h"

#include <QVariantMap>

namespace kivora {

LogicStatusPanelModel::LogicStatusPanelModel(QObject *parent) : QObject(parent) {}

void LogicStatusPanelModel::setRound(const LogicRoundValue &round)
{
    if (round == m_round)
        return;
    m_round = round;
    emit roundChanged();
}

QVariantList LogicStatusPanelModel::clueRows() const
{
    QVariantList rows;
    const SeatLayout *layout = m_round.seatLayout();
    const SeatingPuzzle *puzzle = m_round.puzzle<SeatingPuzzle>();
    if (!layout || !puzzle)
        return rows;
    for (qsizetype i = 0; i < layout->clues.size(); ++i) {
        const SeatClue &clue = layout->clues.at(i);
        // `holds` is worked out from the present seats even before a check, so it counts as a
        // verdict only together with `checked`.
        rows.append(QVariantMap{{QStringLiteral("number"), QStringLiteral("%1.").arg(i + 1)},
                                {QStringLiteral("sentence"), layout->clueSentence(clue)},
                                {QStringLiteral("checked"), puzzle->checked},
                                {QStringLiteral("holds"), layout->clueHolds(puzzle->seats, clue)}});
    }
    return rows;
}

bool LogicStatusPanelModel::canCheckSeats() const
{
    const SeatingPuzzle *puzzle = m_round.puzzle<SeatingPuzzle>();
    // An empty seat is a nullopt in the list, so a single one keeps the button off.
    return puzzle && !puzzle->checked && !puzzle->seats.contains(std::nullopt);
}

bool LogicStatusPanelModel::showsSplitterHint() const
{
    const MirrorLayout *layout = m_round.mirrorLayout();
    return layout && layout->goals.size() >= 2;
}

bool LogicStatusPanelModel::lightOn() const
{
    const MirrorPuzzle *puzzle = m_round.puzzle<MirrorPuzzle>();
    return puzzle && puzzle->lightOn;
}

QString LogicStatusPanelModel::litStarsText() const
{
    const MirrorLayout *layout = m_round.mirrorLayout();
    const MirrorPuzzle *puzzle = m_round.puzzle<MirrorPuzzle>();
    if (!layout || !puzzle || !puzzle->lightOn)
        return {};
    // The count comes from tracing the beam afresh with the mirrors as they are now flipped, not
    // from a stored number.
    const qsizetype lit = layout->trace(puzzle->flipped).litStars.size();
    return QStringLiteral("已点亮 %1 / %2 颗星").arg(lit).arg(layout->goals.size());
}

QString LogicStatusPanelModel::codeTitle() const
{
    const FruitCode *code = m_round.puzzle<FruitCode>();
    if (code && code->isWon())
        return QStringLiteral("宝箱打开了！");
    if (code && code->isLost())
        return QStringLiteral("本局结束");
    return QStringLiteral("破解宝箱密码");
}

QString LogicStatusPanelModel::codeRule() const
{
    const FruitCode *code = m_round.puzzle<FruitCode>();
    if (!code)
        return {};
    // The draft's size serves as the length of the code: a draft of 4 slots and a palette of 6
    // fruits put 4 and 6 into the sentence.
    return QStringLiteral("密码有 %1 位，从 %2 种水果中选。").arg(code->draft.size()).arg(code->paletteCount)
           + (code->allowsRepeats ? QStringLiteral("同一种水果可以出现多次。") : QStringLiteral("每种水果最多出现一次。"));
}

QString LogicStatusPanelModel::attemptsLeftText() const
{
    const FruitCode *code = m_round.puzzle<FruitCode>();
    // A revealed answer means that the game is over. Until then each guess in the history uses up
    // one attempt, so a limit of 8 with 3 guesses leaves 5.
    if (!code || code->revealedAnswer())
        return {};
    return QStringLiteral("还可尝试 %1 次").arg(code->limit - code->history.size());
}

} // namespace kivora
