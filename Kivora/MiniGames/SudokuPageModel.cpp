/*
 * Keeps a Sudoku board in step with the store and reports it to QML as plain lists and flags.
 * Loading, entering a digit and starting a puzzle each run inside `attempt`, and the game the
 * store hands back replaces `m_game` through `show`; the board is not edited in place. Key presses
 * are turned into selection moves or calls to `enter`. Two offers are read separately, because the
 * difficulty picked for the next puzzle can differ from that of the one being played.
 */
#include "Kivora/MiniGames/SudokuPageModel.h"

#include "Kivora/MiniGames/GameTicketText.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora {

SudokuPageModel::SudokuPageModel(QObject *parent) : GamePageModel(parent) {}

static QVariantList sudokuDigits(const QList<int> &digits)
{
    QVariantList list;
    list.reserve(digits.size());
    for (int digit : digits)
        list.append(digit);
    return list;
}

QVariantList SudokuPageModel::cells() const
{
    return m_game ? sudokuDigits(m_game->cells) : QVariantList();
}

QVariantList SudokuPageModel::clues() const
{
    return m_game ? sudokuDigits(m_game->clues) : QVariantList();
}

QVariantList SudokuPageModel::repeated() const
{
    QVariantList list;
    if (!m_game)
        return list;
    // Holds cell indexes, so a set of 3 and 7 gives true at positions 3 and 7 and false elsewhere.
    // It is fetched once, ahead of the loop.
    const QSet<int> conflicts = m_game->conflicts();
    for (int index = 0; index < m_game->cells.size(); ++index)
        list.append(conflicts.contains(index));
    return list;
}

QVariantMap SudokuPageModel::prizeValue() const
{
    return m_game && m_game->prize ? prizeMap(*m_game->prize) : QVariantMap();
}

void SudokuPageModel::select(int index)
{
    if (index < 0 || index >= 81)
        return;
    setSelected(index);
    emit focusBoardRequested();
}

bool SudokuPageModel::editable() const
{
    // Index 0 is a valid selection, so the optional itself is tested, not its number. A clue of 0
    // marks a cell the child may fill.
    return m_game && m_selected && m_game->clues.value(*m_selected) == 0;
}

bool SudokuPageModel::erasable() const
{
    return editable() && m_game->cells.value(*m_selected) != 0;
}

void SudokuPageModel::setDifficulty(ComputerDifficulty difficulty)
{
    if (difficulty == m_difficulty)
        return;
    // Must be stored before `refreshQuote`, which reads it to pick the offer.
    m_difficulty = difficulty;
    emit difficultyChanged();
    refreshQuote();
}

void SudokuPageModel::setDifficultyValue(int value)
{
    if (value >= 0 && value < int(allComputerDifficulties.size()))
        setDifficulty(ComputerDifficulty(value));
}

bool SudokuPageModel::hasNextQuote() const
{
    return m_nextQuote && isWorthOffering(*m_nextQuote);
}

QVariantMap SudokuPageModel::nextQuoteValue() const
{
    return m_nextQuote ? prizeMap(*m_nextQuote) : QVariantMap();
}

void SudokuPageModel::setChoosing(bool choosing)
{
    if (choosing == m_choosing)
        return;
    m_choosing = choosing;
    emit choosingChanged();
}

void SudokuPageModel::enter(int digit)
{
    // QML can call this directly, so it repeats the checks `handleKey` makes. A solved puzzle and
    // clue cells ignore input; 0 passes as the erasing digit.
    if (!active() || !m_game || m_game->prize || !editable() || digit < 0 || digit > 9)
        return;
    const SudokuGame old = *m_game;
    const int index = *m_selected;
    std::optional<SudokuGame> changed;
    // On failure the board and selection stay as they were.
    if (!attempt([&](TrainingStore &store) { changed = store.saveSudoku(digit, index, old); }))
        return;
    show(changed);
    emit focusBoardRequested();
    setProblem(std::nullopt);
    // A prize on the returned game means this entry solved it, so the wallet and the offers are
    // read again.
    if (changed->prize) {
        emit walletRefreshRequested();
        refreshQuote();
    }
}

bool SudokuPageModel::handleKey(int key, int modifiers, const QString &text)
{
    if (!active() || m_choosing || !m_game || m_game->prize || !m_selected)
        return false;
    // Shortcuts are left to others; Shift and keypad keys still get through.
    if (Qt::KeyboardModifiers(modifiers) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Cells run row by row: index 40 is row 4, column 4. The clamps below stop at the edge without
    // wrapping, so Right on index 8 stays on 8, yet the key counts as handled.
    const int row = *m_selected / 9;
    const int column = *m_selected % 9;
    switch (key) {
    case Qt::Key_Up:
        setSelected(std::max(row - 1, 0) * 9 + column);
        return true;
    case Qt::Key_Down:
        setSelected(std::min(row + 1, 8) * 9 + column);
        return true;
    case Qt::Key_Left:
        setSelected(row * 9 + std::max(column - 1, 0));
        return true;
    case Qt::Key_Right:
        setSelected(row * 9 + std::min(column + 1, 8));
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        enter(0);
        return true;
    default:
        break;
    }
    // The key's characters as a decimal integer: an optional sign, then ASCII digits.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    // `toInt` alone would ignore surrounding spaces; this check refuses them. "+5" enters 5, while
    // "12" passes here and fails the range test below.
    if (!decimal.match(text).hasMatch())
        return false;
    bool ok = false;
    const int digit = text.toInt(&ok);
    if (!ok || digit < 1 || digit > 9)
        return false;
    // The key is reported as handled even when `enter` ignores it, as on a clue.
    enter(digit);
    return true;
}

void SudokuPageModel::startNewGame()
{
    std::optional<QUuid> expected;
    // Tells the store which puzzle the page is showing; stays empty when there is none.
    if (m_game)
        expected = m_game->id;
    std::optional<SudokuGame> fresh;
    const ComputerDifficulty difficulty = m_difficulty;
    if (!attempt([&](TrainingStore &store) { fresh = store.newSudoku(difficulty, expected); })) {
        setChoosing(false);
        return;
    }
    show(fresh);
    // Has to follow `show`, since the first empty cell is looked up in the new game.
    setSelected(firstEmptyCell());
    setProblem(std::nullopt);
    setChoosing(false);
    refreshQuote();
    emit focusBoardRequested();
}

void SudokuPageModel::askNewPuzzle()
{
    if (!m_game)
        return;
    // Set before the sheet opens, so it starts on this difficulty with a matching offer.
    setDifficulty(m_game->difficulty);
    setChoosing(true);
}

bool SudokuPageModel::readOffer(ComputerDifficulty difficulty, std::optional<GameRewardResult> &offer)
{
    return attempt([&](TrainingStore &store) {
        offer = store.miniGamePrizeOffer(MiniGameKind::sudoku(), difficulty, Date::now());
    });
}

void SudokuPageModel::refreshQuote()
{
    if (!active())
        return;
    std::optional<GameRewardResult> offer;
    if (!readOffer(m_difficulty, offer)) {
        // Both offers are cleared on a failed read, so no outdated prize stays on show.
        setNextQuote(std::nullopt);
        setQuote(std::nullopt);
        return;
    }
    setNextQuote(offer);
    // Without an unsolved puzzle only the next offer changes; `quote` keeps its last value.
    if (!m_game || m_game->prize)
        return;
    // One read serves both offers when the difficulties match.
    if (m_game->difficulty == m_difficulty) {
        setQuote(offer);
        return;
    }
    std::optional<GameRewardResult> gameOffer;
    if (!readOffer(m_game->difficulty, gameOffer)) {
        setNextQuote(std::nullopt);
        setQuote(std::nullopt);
        return;
    }
    setQuote(gameOffer);
}

void SudokuPageModel::activated()
{
    std::optional<SudokuGame> loaded;
    if (attempt([&](TrainingStore &store) { loaded = store.loadSudoku(); })) {
        show(loaded);
        // A selection made earlier survives coming back to the page.
        if (!m_selected)
            setSelected(firstEmptyCell());
    }
    refreshQuote();
}

void SudokuPageModel::show(const std::optional<SudokuGame> &game)
{
    m_game = game;
    emit gameChanged();
    // Sent even if the index is unchanged, because `editable` and `erasable` also depend on the
    // game.
    emit selectedChanged();
}

void SudokuPageModel::setSelected(std::optional<int> index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedChanged();
}

std::optional<int> SudokuPageModel::firstEmptyCell() const
{
    if (!m_game)
        return std::nullopt;
    const qsizetype index = m_game->cells.indexOf(0);
    // A full board has no 0, so `indexOf` gives -1 and nothing is selected.
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

void SudokuPageModel::setNextQuote(const std::optional<GameRewardResult> &quote)
{
    if (quote == m_nextQuote)
        return;
    m_nextQuote = quote;
    emit nextQuoteChanged();
}

} // namespace kivora
