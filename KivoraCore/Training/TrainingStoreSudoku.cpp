/*
 * Keeps the one stored Sudoku puzzle and pays for its solution. Loading, replacing and entering a
 * digit each run through DamagedSaves::refuseDamaged, with setAsideDamagedSudoku as the handler
 * for a damaged save. Changes start from the sealed copy in the database; the caller's game only
 * serves to prove, by its id, that both mean the same puzzle.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"

namespace kivora {

namespace {

const QString sudokuKey = QStringLiteral("sudoku");
const QString sudokuReplacedSentence = QStringLiteral("数独题目已更新，请重新打开。");

PairingFailure sudokuReplaced()
{
    return PairingFailure(sudokuReplacedSentence);
}

// The save is sealed: a puzzle pays only when the program itself issued it and took every
// entry into it.
bool setAsideDamagedSudoku(Database &database)
{
    return DamagedSaves::setAsideIfDamaged<SudokuGame>(sudokuKey, database, DamagedSaves::Sealing::sealed);
}

/// The wallet's answer for a solved puzzle; a paid answer is booked under the puzzle's id.
GameRewardResult settleSudoku(const SudokuGame &game, Database &database)
{
    // One instant serves both the offer and the booking, so the two cannot fall on different days
    // around midnight.
    const Date now = Date::now();
    const GameRewardResult offer = GameRewards::prizeOffer(MiniGameKind::sudoku(), game.difficulty, now, database);
    // An offer below 1 books nothing but is still returned, so the caller can store it as the
    // puzzle's result.
    if (offer.amount >= 1) {
        const QString note = QStringLiteral("数独 · ") + difficultyLabel(game.difficulty) + QStringLiteral("难度解出");
        GameRewards::appendWin(WalletEventID::gameWin(uuidText(game.id)), offer.amount, note, now,
                               database);
    }
    return offer;
}

/// One write transaction: a new puzzle replaces the stored one that the caller expects.
SudokuGame storeNewSudoku(TrainingStore &store, ComputerDifficulty difficulty, const std::optional<QUuid> &expected)
{
    return store.write([&](Database &database) {
        const std::optional<SudokuGame> stored = RewardState::readSealed<SudokuGame>(sudokuKey, database);
        // Two empty ids compare equal, so a first puzzle is stored only if the caller expected
        // none. A caller holding an outdated id gets the exception, and the puzzle that has since
        // been stored stays in place.
        if ((stored ? std::optional<QUuid>(stored->id) : std::nullopt) != expected)
            throw sudokuReplaced();
        const SudokuGame game = SudokuGame::random(difficulty);
        RewardState::writeSealed(game, sudokuKey, database);
        return game;
    });
}

/// One write transaction: one entry into the stored game.
SudokuGame enterSudoku(TrainingStore &store, int digit, int index, const SudokuGame &game)
{
    return store.write([&](Database &database) {
        std::optional<SudokuGame> stored = RewardState::readSealed<SudokuGame>(sudokuKey, database);
        if (!stored || stored->id != game.id)
            throw sudokuReplaced();
        // The index is checked against cells before cells[index] is used below. A nonzero clue
        // marks a given cell that cannot be overwritten. Digit 0 passes this check and is stored
        // like the others.
        if (digit < 0 || digit > 9 || index < 0 || index >= stored->cells.size() || stored->clues.value(index) != 0)
            throw PairingFailure(QStringLiteral("请选择空格并填入 1 至 9。"));
        // A settled puzzle is frozen: once a prize is set, even one with amount 0, later entries
        // return the stored game unchanged, so it is never settled twice. Repeating the digit
        // already in the cell skips the write too.
        if (stored->prize || stored->cells[index] == digit)
            return *stored;
        stored->cells[index] = digit;
        // Settling comes before the sealed write, so that the save already contains the prize when
        // it is stored.
        if (stored->isSolved())
            stored->prize = settleSudoku(*stored, database);
        RewardState::writeSealed(*stored, sudokuKey, database);
        return *stored;
    });
}

} // namespace

std::optional<SudokuGame> TrainingStore::loadSudoku()
{
    return DamagedSaves::refuseDamaged(
        *this,
        [&] { return read([](Database &database) { return RewardState::readSealed<SudokuGame>(sudokuKey, database); }); },
        setAsideDamagedSudoku);
}

SudokuGame TrainingStore::newSudoku(ComputerDifficulty difficulty, const std::optional<QUuid> &expected)
{
    const auto replace = [&] { return storeNewSudoku(*this, difficulty, expected); };
    return DamagedSaves::refuseDamaged(*this, replace, setAsideDamagedSudoku);
}

SudokuGame TrainingStore::saveSudoku(int digit, int index, const SudokuGame &game)
{
    const auto enter = [&] { return enterSudoku(*this, digit, index, game); };
    return DamagedSaves::refuseDamaged(*this, enter, setAsideDamagedSudoku);
}

} // namespace kivora
