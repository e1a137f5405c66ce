#pragma once

#include "Kivora/MiniGames/LevelGamePageModel.h"
#include "KivoraCore/Puzzles/HuarongAction.h"
#include "KivoraCore/Puzzles/HuarongGame.h"

#include <QVariantList>

namespace kivora {

/// The Huarong page: loads the saved game of the active level (or a chosen one), sends
/// slides, undo and restart to the store and shows the game it returns, keeps the selected
/// piece, and keeps the offer for a first solution up to date. GUI thread.
class HuarongPageModel : public LevelGamePageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasGame READ hasGame NOTIFY gameChanged)
    Q_PROPERTY(QString gameID READ gameID NOTIFY gameChanged)
    Q_PROPERTY(QString levelID READ levelID NOTIFY gameChanged)
    Q_PROPERTY(int difficulty READ difficulty NOTIFY gameChanged)
    /// The levels of the shown difficulty: "id" and "title".
    Q_PROPERTY(QVariantList levels READ levels NOTIFY gameChanged)
    /// One map per piece in piece order: "piece", "name", "image", "column", "row", "width", "height".
    Q_PROPERTY(QVariantList pieces READ pieces NOTIFY gameChanged)
    Q_PROPERTY(bool solved READ solved NOTIFY gameChanged)
    Q_PROPERTY(bool won READ won NOTIFY gameChanged)
    Q_PROPERTY(int steps READ steps NOTIFY gameChanged)
    /// -1 without a best.
    Q_PROPERTY(int bestSteps READ bestSteps NOTIFY gameChanged)
    Q_PROPERTY(QVariantMap prize READ prizeValue NOTIFY gameChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY gameChanged)
    Q_PROPERTY(QString nextLevelLabel READ nextLevelLabel NOTIFY gameChanged)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)

public:
    static inline const QString firstLevelHint =
        QStringLiteral("先把出口处的小兵向右移，再把曹操向下移。拖动棋子，或点选后按方向键。");
    static inline const QString usualHint =
        QStringLiteral("拖动棋子腾出空格，也可以选中棋子后按方向键。每移动一格计一步。");

    /// A drag measured along one axis and limited to what the engine allows.
    struct Drag {
        HuarongPiece piece = HuarongPiece::caoCao;
        HuarongDirection direction = HuarongDirection::down;
        double distance = 0;
    };

    explicit HuarongPageModel(QObject *parent = nullptr);

    const std::optional<HuarongGame> &game() const { return m_game; }
    bool hasGame() const { return m_game.has_value(); }
    QString gameID() const;
    QString levelID() const { return m_game ? m_game->level.id() : QString(); }
    int difficulty() const { return m_game ? int(m_game->level.difficulty) : 0; }
    QVariantList levels() const;
    QVariantList pieces() const;
    bool solved() const { return m_game && m_game->isSolved(); }
    bool won() const { return m_game && m_game->prize; }
    int steps() const { return m_game ? m_game->steps() : 0; }
    int bestSteps() const { return m_game && m_game->bestSteps ? *m_game->bestSteps : -1; }
    QVariantMap prizeValue() const;
    QString hint() const;
    QString nextLevelLabel() const;
    std::optional<HuarongLevel> nextLevel() const;
    int selected() const { return int(m_selected); }
    HuarongPiece selectedPiece() const { return m_selected; }
    QString selectedName() const;

    /// The drag rule: the axis of the larger component (ties vertical), the pull along it,
    /// limited to the slide distance in cells times `cell`.
    Drag measureDrag(HuarongPiece piece, double dx, double dy, double cell) const;
    /// For QML: "direction" (0 up, 1 down, 2 left, 3 right) and "distance".
    Q_INVOKABLE QVariantMap measure(int piece, double dx, double dy, double cell) const;
    /// Cells a piece can slide toward a direction (0 up, 1 down, 2 left, 3 right).
    Q_INVOKABLE int slideDistance(int piece, int direction) const;
    /// The end of a drag: selects the piece and slides it by the released distance rounded
    /// to whole cells (halves up), when that is at least one cell.
    Q_INVOKABLE void dragEnded(int piece, double dx, double dy, double cell);

    void load(const QString &levelID = QString()) override;
    void load(const std::optional<HuarongLevel> &level);
    void apply(const HuarongAction &action);
    Q_INVOKABLE void select(int piece);
    /// Slides the selected piece one cell (0 up, 1 down, 2 left, 3 right).
    Q_INVOKABLE void slideSelected(int direction);
    Q_INVOKABLE void slide(int piece, int direction, int cells);
    Q_INVOKABLE void undo() { apply(HuarongAction::undo()); }
    void restart() override { apply(HuarongAction::restart()); }

signals:
    void gameChanged();
    void selectedChanged();

protected:
    bool hasLoadedGame() const override { return m_game.has_value(); }
    bool isWon() const override { return m_game && m_game->isSolved(); }
    int shownDifficulty() const override { return difficulty(); }
    void loadFirstLevelOf(int difficulty) override;
    void loadNextLevel() override;
    void stepToward(int direction) override { slideSelected(direction); }
    std::optional<GameRewardResult> readOffer(TrainingStore &store) const override;
    void activated() override { load(std::optional<HuarongLevel>()); }

private:
    void show(const HuarongGame &game);
    void setSelected(HuarongPiece piece);
    HuarongPiece selectionFor(const HuarongGame &game) const;

    std::optional<HuarongGame> m_game;
    HuarongPiece m_selected = HuarongPiece::caoCao;
};

/// The name of a piece's picture among the game's images.
QString huarongImageName(HuarongPiece piece);

} // namespace kivora
