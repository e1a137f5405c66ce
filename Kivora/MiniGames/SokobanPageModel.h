#pragma once

#include "Kivora/MiniGames/LevelGamePageModel.h"
#include "KivoraCore/Puzzles/SokobanGame.h"

#include <QStringList>
#include <QVariantList>

namespace kivora {

/// The Sokoban page: loads the saved game of the level last played (or a chosen one) when
/// the page becomes active, sends every move, undo and restart to the store and shows the
/// game it returns, explains a move that went nowhere, and keeps the offer for a first win
/// up to date. Never changes a game itself. GUI thread.
class SokobanPageModel : public LevelGamePageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasGame READ hasGame NOTIFY gameChanged)
    Q_PROPERTY(QString gameID READ gameID NOTIFY gameChanged)
    Q_PROPERTY(QString levelID READ levelID NOTIFY gameChanged)
    Q_PROPERTY(int difficulty READ difficulty NOTIFY gameChanged)
    /// The levels of the shown difficulty: "id" and "title".
    Q_PROPERTY(QVariantList levels READ levels NOTIFY gameChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gameChanged)
    Q_PROPERTY(int rows READ rows NOTIFY gameChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY gameChanged)
    Q_PROPERTY(int boxesOnGoals READ boxesOnGoals NOTIFY gameChanged)
    Q_PROPERTY(int boxCount READ boxCount NOTIFY gameChanged)
    Q_PROPERTY(int steps READ steps NOTIFY gameChanged)
    /// -1 without a best.
    Q_PROPERTY(int bestSteps READ bestSteps NOTIFY gameChanged)
    Q_PROPERTY(QVariantMap prize READ prizeValue NOTIFY gameChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
    /// Empty when no level follows the shown one.
    Q_PROPERTY(QString nextLevelLabel READ nextLevelLabel NOTIFY gameChanged)
    /// One line per row of the map for assistive technology.
    Q_PROPERTY(QStringList rowDescriptions READ rowDescriptions NOTIFY gameChanged)

public:
    static inline const QString usualHint = QStringLiteral("用方向键移动小兔，把木箱推到红圈上。一次只能推一个。");
    static inline const QString blockedHint = QStringLiteral("前面没有空位。换个方向，或撤销上一步再试试。");

    explicit SokobanPageModel(QObject *parent = nullptr);

    const std::optional<SokobanGame> &game() const { return m_game; }
    bool hasGame() const { return m_game.has_value(); }
    QString gameID() const;
    QString levelID() const { return m_game ? m_game->level.id() : QString(); }
    int difficulty() const { return m_game ? int(m_game->level.difficulty) : 0; }
    QVariantList levels() const;
    int columns() const { return m_game ? m_game->level.width : 0; }
    int rows() const { return m_game ? m_game->level.height : 0; }
    bool finished() const { return m_game && m_game->prize; }
    int boxesOnGoals() const { return m_game ? m_game->boxesOnGoals() : 0; }
    int boxCount() const { return m_game ? int(m_game->boxes.size()) : 0; }
    int steps() const { return m_game ? m_game->steps() : 0; }
    int bestSteps() const { return m_game && m_game->bestSteps ? *m_game->bestSteps : -1; }
    QVariantMap prizeValue() const;
    QString hint() const { return m_blockedMove.value_or(usualHint); }
    const std::optional<QString> &blockedMove() const { return m_blockedMove; }
    QString nextLevelLabel() const;
    QStringList rowDescriptions() const;
    /// The level after the shown one in the table; none on the last level.
    std::optional<SokobanLevel> nextLevel() const;

    void load(const QString &levelID = QString()) override;
    void load(const std::optional<SokobanLevel> &level);
    void perform(const SokobanAction &action);
    /// A move by direction: 0 up, 1 down, 2 left, 3 right.
    Q_INVOKABLE void move(int direction);
    Q_INVOKABLE void undo() { perform(SokobanAction::undo()); }
    void restart() override { perform(SokobanAction::restart()); }

signals:
    void gameChanged();
    void hintChanged();

protected:
    bool hasLoadedGame() const override { return m_game.has_value(); }
    bool isWon() const override { return m_game && m_game->prize; }
    int shownDifficulty() const override { return difficulty(); }
    void loadFirstLevelOf(int difficulty) override;
    void loadNextLevel() override;
    void stepToward(int direction) override { move(direction); }
    std::optional<GameRewardResult> readOffer(TrainingStore &store) const override;
    void activated() override { load(std::optional<SokobanLevel>()); }

private:
    void show(const SokobanGame &game);
    void setBlockedMove(const std::optional<QString> &text);

    std::optional<SokobanGame> m_game;
    std::optional<QString> m_blockedMove;
};

} // namespace kivora
