#include "KivoraCore/Puzzles/SudokuGame.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Puzzles/PuzzleRandom.h"

#include <QHash>

namespace kivora {

namespace {

using D = ComputerDifficulty;

/// Three puzzles per difficulty, each with one solution; 45, 34 and 26 givens.
const std::array<std::array<const char *, 3>, 3> sudokuSources{{
    {"000382006807000013003700580008294657200060341006000298084920105090538004750001839",
     "092010300730090080014507906070180054080375219159642800508020000301700008040803102",
     "700000806036742901500618070000256130000493580900180462240000705165000003000521648"},
    {"007600900000007285000000060100083406600074853840006001018035009000400002450000018",
     "800004250301089007005300000700900020000000938904800000600403500009150306013200709",
     "000590006490003050005400010901008605078010340000300801002034000043760500760020000"},
    {"000003000604800001000206009070150603000000700319002500580900000100000006200000300",
     "300200000000065009000430508000010000708000602092000007000004700020609400040050900",
     "002000054900605000700409800040090207071000003000003000009007100500000070400502000"},
}};

QList<int> sudokuDigits(const char *text)
{
    QList<int> digits;
    for (const char *c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9')
            digits.append(*c - '0');
    }
    return digits;
}

/// Three bands in random order, each band's three lines in random order of their own.
QList<int> shuffledLines()
{
    QList<int> bands{0, 1, 2};
    PuzzleRandom::shuffle(bands);
    QList<int> lines;
    for (int band : bands) {
        QList<int> inBand{0, 1, 2};
        PuzzleRandom::shuffle(inBand);
        for (int line : inBand)
            lines.append(3 * band + line);
    }
    return lines;
}

QList<QList<int>> makeSudokuUnits()
{
    QList<QList<int>> units;
    for (int k = 0; k < 9; ++k) {
        QList<int> row, column, box;
        for (int i = 0; i < 9; ++i) {
            row.append(k * 9 + i);
            column.append(i * 9 + k);
            box.append((3 * (k / 3) + i / 3) * 9 + 3 * (k % 3) + i % 3);
        }
        units << row << column << box;
    }
    return units;
}

} // namespace

QList<QList<int>> SudokuGame::table(ComputerDifficulty difficulty)
{
    QList<QList<int>> puzzles;
    for (const char *source : sudokuSources[size_t(difficulty)])
        puzzles.append(sudokuDigits(source));
    return puzzles;
}

SudokuGame SudokuGame::random(ComputerDifficulty difficulty)
{
    const QList<int> source = table(difficulty)[PuzzleRandom::index(3)];
    QList<int> map{1, 2, 3, 4, 5, 6, 7, 8, 9};
    PuzzleRandom::shuffle(map);
    map.prepend(0);
    const QList<int> rowOrder = shuffledLines();
    const QList<int> columnOrder = shuffledLines();
    const bool transposed = PuzzleRandom::index(2) == 1;

    QList<int> out(81);
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            const int s = transposed ? columnOrder[c] * 9 + rowOrder[r] : rowOrder[r] * 9 + columnOrder[c];
            out[r * 9 + c] = map[source[s]];
        }
    }
    return {QUuid::createUuid(), difficulty, out, out, std::nullopt};
}

const QList<QList<int>> &SudokuGame::units()
{
    static const QList<QList<int>> built = makeSudokuUnits();
    return built;
}

int SudokuGame::remaining() const
{
    return int(cells.count(0));
}

QSet<int> SudokuGame::conflicts() const
{
    QSet<int> result;
    for (const QList<int> &unit : units()) {
        QHash<int, int> seen;
        for (int cell : unit) {
            const int digit = cells.value(cell);
            if (digit == 0)
                continue;
            if (const auto found = seen.constFind(digit); found != seen.constEnd())
                result << *found << cell;
            seen.insert(digit, cell);
        }
    }
    return result;
}

bool SudokuGame::isWhole() const
{
    const auto isDigit = [](int value) { return value >= 0 && value <= 9; };
    for (qsizetype i = 0; i < clues.size(); ++i) {
        if (!isDigit(clues[i]) || !isDigit(cells.value(i, -1)) || (clues[i] != 0 && cells[i] != clues[i]))
            return false;
    }
    return clues.size() == 81 && cells.size() == 81 && (!prize || isSolved());
}

SudokuGame SudokuGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    SudokuGame game{json.required<QUuid>("id"), json.required<ComputerDifficulty>("difficulty"),
                    json.required<QList<int>>("clues"), json.required<QList<int>>("cells"),
                    json.optional<GameRewardResult>("prize")};
    // A grid of another size would send entries outside it; a damaged save is refused.
    if (game.clues.size() != 81 || game.cells.size() != 81)
        throw DecodingError(json.path(), QStringLiteral("数独题目必须有 81 格。"));
    if (!game.isWhole())
        throw DecodingError(json.path(), QStringLiteral("数独存档的格子与题目不符。"));
    return game;
}

QJsonValue SudokuGame::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("difficulty", difficulty)
        .set("clues", clues)
        .set("cells", cells)
        .setOptional("prize", prize)
        .object();
}

} // namespace kivora
