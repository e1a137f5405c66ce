#pragma once

#include "Kivora/MiniGames/GamePageModel.h"

namespace kivora {

/// What the pages of the games with level tables (Sokoban, Huarong) share: the restart
/// question, the difficulty and level choice, "下一关", the arrow keys and the offer for a
/// first win of the shown level. Subclasses hold the game and say what each step means
/// for it. GUI thread.
class LevelGamePageModel : public GamePageModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of the level game page models")
    Q_PROPERTY(bool confirmRestart READ confirmRestart WRITE setConfirmRestart NOTIFY confirmRestartChanged)

public:
    using GamePageModel::GamePageModel;

    bool confirmRestart() const { return m_confirmRestart; }
    void setConfirmRestart(bool shown);

    Q_INVOKABLE virtual void restart() = 0;
    /// Loads a level by id (empty: the level last played).
    Q_INVOKABLE virtual void load(const QString &levelID = QString()) = 0;
    /// "重玩": at once on a won game, else after the question.
    Q_INVOKABLE void requestRestart();
    Q_INVOKABLE void chooseDifficulty(int difficulty);
    Q_INVOKABLE void chooseLevel(const QString &levelID);
    Q_INVOKABLE void openNextLevel();
    /// A key press on the board; true when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    void refreshQuote() override;

signals:
    void confirmRestartChanged();

protected:
    virtual bool hasLoadedGame() const = 0;
    /// The shown game is won: it takes no more moves and offers nothing.
    virtual bool isWon() const = 0;
    virtual int shownDifficulty() const = 0;
    virtual void loadFirstLevelOf(int difficulty) = 0;
    virtual void loadNextLevel() = 0;
    /// One step by an arrow key: 0 up, 1 down, 2 left, 3 right.
    virtual void stepToward(int direction) = 0;
    /// The offer for winning the shown level, read from the store.
    virtual std::optional<GameRewardResult> readOffer(TrainingStore &store) const = 0;

private:
    bool m_confirmRestart = false;
};

} // namespace kivora
