#pragma once

#include "Kivora/MiniGames/GamePageModel.h"
#include "KivoraCore/Puzzles/SudokuGame.h"

#include <QVariantList>

namespace kivora {

/// The Sudoku page: loads the child's puzzle when the page becomes active, writes each entry
/// through the store, starts new puzzles of a chosen difficulty, moves the selection with
/// the arrow keys, and keeps two offers up to date: for solving the puzzle on show
/// (`quote`) and for a new puzzle of the chosen difficulty (`nextQuote`). GUI thread.
class SudokuPageModel : public GamePageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasGame READ hasGame NOTIFY gameChanged)
    Q_PROPERTY(int gameDifficulty READ gameDifficulty NOTIFY gameChanged)
    /// 81 digits each, 0 for empty.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY gameChanged)
    Q_PROPERTY(QVariantList clues READ clues NOTIFY gameChanged)
    /// 81 flags: the cell's digit repeats in one of its units.
    Q_PROPERTY(QVariantList repeated READ repeated NOTIFY gameChanged)
    Q_PROPERTY(bool hasConflicts READ hasConflicts NOTIFY gameChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY gameChanged)
    Q_PROPERTY(bool solved READ solved NOTIFY gameChanged)
    Q_PROPERTY(QVariantMap prize READ prizeValue NOTIFY gameChanged)
    Q_PROPERTY(int selected READ selected WRITE select NOTIFY selectedChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY selectedChanged)
    Q_PROPERTY(bool erasable READ erasable NOTIFY selectedChanged)
    Q_PROPERTY(int difficulty READ difficultyValue WRITE setDifficultyValue NOTIFY difficultyChanged)
    Q_PROPERTY(bool hasNextQuote READ hasNextQuote NOTIFY nextQuoteChanged)
    Q_PROPERTY(QVariantMap nextQuote READ nextQuoteValue NOTIFY nextQuoteChanged)
    Q_PROPERTY(bool choosing READ choosing WRITE setChoosing NOTIFY choosingChanged)

public:
    explicit SudokuPageModel(QObject *parent = nullptr);

    const std::optional<SudokuGame> &game() const { return m_game; }
    bool hasGame() const { return m_game.has_value(); }
    int gameDifficulty() const { return m_game ? int(m_game->difficulty) : 0; }
    QVariantList cells() const;
    QVariantList clues() const;
    QVariantList repeated() const;
    bool hasConflicts() const { return m_game && !m_game->conflicts().isEmpty(); }
    int remaining() const { return m_game ? m_game->remaining() : 0; }
    bool solved() const { return m_game && m_game->prize; }
    QVariantMap prizeValue() const;
    /// -1 without a selection.
    int selected() const { return m_selected.value_or(-1); }
    /// Selects a cell (clues too) and gives the board the focus.
    Q_INVOKABLE void select(int index);
    bool editable() const;
    bool erasable() const;
    ComputerDifficulty difficulty() const { return m_difficulty; }
    void setDifficulty(ComputerDifficulty difficulty);
    int difficultyValue() const { return int(m_difficulty); }
    void setDifficultyValue(int value);
    const std::optional<GameRewardResult> &nextQuote() const { return m_nextQuote; }
    bool hasNextQuote() const;
    QVariantMap nextQuoteValue() const;
    bool choosing() const { return m_choosing; }
    void setChoosing(bool choosing);

    /// Writes a digit (0 erases) into the selected cell.
    Q_INVOKABLE void enter(int digit);
    /// A key press on the board: arrows move, Delete and Backspace erase, 1 to 9 enter;
    /// true when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString &text);
    Q_INVOKABLE void startNewGame();
    /// "换一题…": the sheet opens on the puzzle's difficulty.
    Q_INVOKABLE void askNewPuzzle();
    void refreshQuote() override;

signals:
    void gameChanged();
    void selectedChanged();
    void difficultyChanged();
    void nextQuoteChanged();
    void choosingChanged();

protected:
    void activated() override;
    void periodicRefresh() override { refreshQuote(); }

private:
    void show(const std::optional<SudokuGame> &game);
    void setSelected(std::optional<int> index);
    std::optional<int> firstEmptyCell() const;
    bool readOffer(ComputerDifficulty difficulty, std::optional<GameRewardResult> &offer);
    void setNextQuote(const std::optional<GameRewardResult> &quote);

    std::optional<SudokuGame> m_game;
    std::optional<int> m_selected;
    ComputerDifficulty m_difficulty = ComputerDifficulty::medium;
    std::optional<GameRewardResult> m_nextQuote;
    bool m_choosing = false;
};

} // namespace kivora
