#pragma once

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// The logic game page of one logic puzzle: the round the training store last returned,
/// the prize offered for winning it, the last failure and whether the restart
/// confirmation shows. Every move goes through the store, which applies, saves and settles
/// a first win. While `active` (its tab is the selected one) the page opens the
/// remembered level, re-reads the offer every 30 s and after each finished family sync
/// pass; an inactive page ignores moves and reads nothing. GUI thread only; the store's
/// calls are synchronous.
class LogicGamePageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// A `LogicGameKind` case: 0 seating, 1 mirrors, 2 codeBreaker, 3 nonogram.
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    /// The signed-in child's training store, held by the learning window's model.
    Q_PROPERTY(kivora::Trainer *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(kivora::LogicRoundValue round READ round NOTIFY roundChanged)
    Q_PROPERTY(bool hasRound READ hasRound NOTIFY roundChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(bool confirmRestart READ confirmRestart WRITE setConfirmRestart NOTIFY confirmRestartChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY kindChanged)
    /// "低", "中", "高".
    Q_PROPERTY(QStringList difficultyTitles READ difficultyTitles CONSTANT)
    /// "第 1 关" … for the round's difficulty; empty for the fruit code (one level, no picker).
    Q_PROPERTY(QStringList levelTitles READ levelTitles NOTIFY roundChanged)
    /// The ticket line of the prize block; empty when the block shows no ticket label.
    Q_PROPERTY(QString ticketText READ ticketText NOTIFY prizeChanged)
    Q_PROPERTY(bool ticketSettled READ won NOTIFY roundChanged)
    /// "下一关", "挑战中难度", "挑战高难度", or empty for no next-step button.
    Q_PROPERTY(QString nextStepText READ nextStepText NOTIFY roundChanged)
    Q_PROPERTY(QString restartText READ restartText NOTIFY kindChanged)
    Q_PROPERTY(QString restartQuestion READ restartQuestion NOTIFY kindChanged)

public:
    /// Milliseconds between two reads of the offer while active.
    static constexpr int quoteRefreshMilliseconds = 30'000;

    /// A page that reads its offer again after each family sync pass of `familyLink`.
    explicit LogicGamePageModel(QObject *parent = nullptr, FamilyLink &familyLink = FamilyLink::shared());

    int kind() const { return m_kind; }
    void setKind(int kind);
    Trainer *store() const { return m_trainer; }
    void setStore(Trainer *trainer);
    bool active() const { return m_active; }
    void setActive(bool active);

    LogicRoundValue round() const { return m_round ? LogicRoundValue(*m_round) : LogicRoundValue(); }
    bool hasRound() const { return m_round.has_value(); }
    const std::optional<QString> &problem() const { return m_problem; }
    QString problemText() const { return m_problem.value_or(QString()); }
    const std::optional<GameRewardResult> &quote() const { return m_quote; }
    bool confirmRestart() const { return m_confirmRestart; }
    void setConfirmRestart(bool shown);

    QString title() const;
    QString symbol() const;
    static QStringList difficultyTitles();
    QStringList levelTitles() const;
    QString ticketText() const;
    bool won() const { return m_round && m_round->prize.has_value(); }
    QString nextStepText() const;
    QString restartText() const;
    QString restartQuestion() const;

    /// Opens a level: -1 leaves the difficulty or the level to the store (the remembered
    /// one, else low and 1).
    Q_INVOKABLE void load(int difficulty = -1, int level = -1);
    Q_INVOKABLE void refreshQuote();
    Q_INVOKABLE void play(const kivora::LogicMoveValue &move);
    Q_INVOKABLE void requestRestart();
    /// The confirmation's "重新开始": closes it, then plays `restart`.
    Q_INVOKABLE void confirmedRestart();
    /// The difficulty picker: another difficulty opens its level 1; the shown one does nothing.
    Q_INVOKABLE void chooseDifficulty(int difficulty);
    /// The level picker (from 1).
    Q_INVOKABLE void chooseLevel(int level);
    /// The next-step button: the next level, or level 1 of the next difficulty.
    Q_INVOKABLE void nextStep();

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

    /// Test seam: the interval of the offer's re-reads.
    void setQuoteRefreshInterval(int milliseconds) { m_quoteTimer.setInterval(milliseconds); }

signals:
    void kindChanged();
    void storeChanged();
    void activeChanged();
    void roundChanged();
    void problemChanged();
    void prizeChanged();
    void confirmRestartChanged();
    /// A move won the level for the first time: the window reads the wallet again.
    void refreshWallet();

private:
    std::shared_ptr<TrainingStore> trainingStore() const;
    LogicGameKind logicKind() const;
    void activate();
    void periodicQuote();
    void setRound(const LogicRound &round);
    void setQuote(const std::optional<GameRewardResult> &quote);
    void setProblem(const std::optional<QString> &problem);
    /// Runs `call` on the store; a failure becomes the problem text and false.
    bool withStore(const std::function<void(TrainingStore &)> &call);

    int m_kind = 0;
    QPointer<Trainer> m_trainer;
    bool m_active = false;
    bool m_complete = true;
    bool m_reloadingSetAside = false;
    std::optional<LogicRound> m_round;
    std::optional<GameRewardResult> m_quote;
    std::optional<QString> m_problem;
    bool m_confirmRestart = false;
    QTimer m_quoteTimer;
};

} // namespace kivora
