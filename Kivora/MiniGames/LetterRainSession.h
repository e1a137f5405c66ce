#pragma once

#include "KivoraCore/Puzzles/LetterRainRound.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// What letter rain keeps across tab switches and page rebuilds: the chosen difficulty, the
/// round (running, paused or finished) and the prize it settled. Setting an equal
/// difficulty or prize notifies nobody; every change of the round notifies. GUI thread.
class LetterRainSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kept by the mini-game tabs")
    Q_PROPERTY(int difficulty READ difficultyValue WRITE setDifficultyValue NOTIFY difficultyChanged)
    Q_PROPERTY(bool hasRound READ hasRound NOTIFY roundChanged)
    Q_PROPERTY(kivora::LetterRainSession::Phase phase READ phase NOTIFY roundChanged)
    Q_PROPERTY(int roundDifficulty READ roundDifficulty NOTIFY roundChanged)
    Q_PROPERTY(int hits READ hits NOTIFY roundChanged)
    Q_PROPERTY(int lives READ lives NOTIFY roundChanged)
    Q_PROPERTY(int attempts READ attempts NOTIFY roundChanged)
    Q_PROPERTY(double gameTime READ gameTime NOTIFY roundChanged)
    /// The falling letters, oldest first: "id", "letter", "lane", "birth".
    Q_PROPERTY(QVariantList drops READ drops NOTIFY roundChanged)
    Q_PROPERTY(bool hasPrize READ hasPrize NOTIFY prizeChanged)
    Q_PROPERTY(QVariantMap prize READ prizeValue NOTIFY prizeChanged)

public:
    /// The round's state as the cards show it; `None` without a round.
    enum class Phase { None, Playing, Paused, Finished };
    Q_ENUM(Phase)

    explicit LetterRainSession(QObject *parent = nullptr);

    ComputerDifficulty difficulty() const { return m_difficulty; }
    void setDifficulty(ComputerDifficulty difficulty);
    const std::optional<LetterRainRound> &round() const { return m_round; }
    void setRound(const std::optional<LetterRainRound> &round);
    /// Changes the round in place and notifies; nothing without a round.
    template <class Fn>
    auto changeRound(Fn &&fn)
    {
        if constexpr (std::is_void_v<decltype(fn(*m_round))>) {
            if (!m_round)
                return;
            fn(*m_round);
            emit roundChanged();
        } else {
            using Result = decltype(fn(*m_round));
            if (!m_round)
                return Result{};
            Result result = fn(*m_round);
            emit roundChanged();
            return result;
        }
    }
    const std::optional<GameRewardResult> &prize() const { return m_prize; }
    void setPrize(const std::optional<GameRewardResult> &prize);

    int difficultyValue() const { return int(m_difficulty); }
    void setDifficultyValue(int value);
    bool hasRound() const { return m_round.has_value(); }
    Phase phase() const;
    /// The phase's name with a lower-case first letter ("paused"), empty without a round; for
    /// logs and tests.
    QString phaseName() const;
    int roundDifficulty() const { return m_round ? int(m_round->difficulty) : difficultyValue(); }
    int hits() const { return m_round ? m_round->hits : 0; }
    int lives() const { return m_round ? m_round->lives : 0; }
    int attempts() const { return m_round ? m_round->attempts : 0; }
    double gameTime() const { return m_round ? m_round->gameTime : 0; }
    QVariantList drops() const;
    bool hasPrize() const { return m_prize.has_value(); }
    QVariantMap prizeValue() const;

signals:
    void difficultyChanged();
    void roundChanged();
    void prizeChanged();

private:
    ComputerDifficulty m_difficulty = ComputerDifficulty::low;
    std::optional<LetterRainRound> m_round;
    std::optional<GameRewardResult> m_prize;
};

} // namespace kivora
