/*
 * Turns the stored round and prize into the plain numbers, names and maps QML can read. The
 * difficulty and prize setters compare before they store and notify, while setRound() notifies
 * unconditionally. The phase name, drops and prize map come out empty while the optional behind
 * them is unset.
 */
#include "Kivora/MiniGames/LetterRainSession.h"

#include "Kivora/MiniGames/GameTicketText.h"
#include "KivoraCore/Foundation/EnumKeyName.h"

namespace kivora {

LetterRainSession::LetterRainSession(QObject *parent) : QObject(parent) {}

void LetterRainSession::setDifficulty(ComputerDifficulty difficulty)
{
    if (difficulty == m_difficulty)
        return;
    m_difficulty = difficulty;
    emit difficultyChanged();
}

void LetterRainSession::setDifficultyValue(int value)
{
    // QML hands over a plain int, so it is checked before the cast; a number outside the list
    // leaves the choice unchanged.
    if (value >= 0 && value < int(allComputerDifficulties.size()))
        setDifficulty(ComputerDifficulty(value));
}

void LetterRainSession::setRound(const std::optional<LetterRainRound> &round)
{
    m_round = round;
    emit roundChanged();
}

void LetterRainSession::setPrize(const std::optional<GameRewardResult> &prize)
{
    if (prize == m_prize)
        return;
    m_prize = prize;
    emit prizeChanged();
}

LetterRainSession::Phase LetterRainSession::phase() const
{
    if (!m_round)
        return Phase::None;
    switch (m_round->phase) {
    case LetterRainRound::Phase::playing:
        return Phase::Playing;
    case LetterRainRound::Phase::paused:
        return Phase::Paused;
    // Leaves the switch for the return below it, so the function ends in a value whatever the
    // round holds.
    case LetterRainRound::Phase::finished:
        break;
    }
    return Phase::Finished;
}

QString LetterRainSession::phaseName() const
{
    if (!m_round)
        return {};
    return enumKeyName(phase());
}

QVariantList LetterRainSession::drops() const
{
    QVariantList list;
    if (!m_round)
        return list;
    for (const LetterRainRound::Drop &drop : m_round->drops) {
        list.append(QVariantMap{
            {"id", drop.id}, {"letter", QString(drop.letter)}, {"lane", drop.lane}, {"birth", drop.birth}});
    }
    return list;
}

QVariantMap LetterRainSession::prizeValue() const
{
    return m_prize ? prizeMap(*m_prize) : QVariantMap();
}

} // namespace kivora
