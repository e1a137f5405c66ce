/*
 * Turns pictures drawn as text into nonogram levels. The constructor parses the rows into a
 * row-major grid of booleans and then derives both clue lists from that grid through `clue`, so
 * the clues and the solution cannot drift apart. `levels` builds the tables for all three
 * difficulties on its first call and afterwards hands out references to them.
 */
#include "KivoraCore/Puzzles/NonogramLayout.h"

#include <array>

namespace kivora {

namespace {

struct NonogramMotif {
    const char *name;
    QStringList rows;
};

/// The motifs of each difficulty in table order; each picture is the one grid its clues allow.
QList<NonogramMotif> nonogramMotifs(ComputerDifficulty difficulty)
{
    switch (difficulty) {
    case ComputerDifficulty::low:
        return {
            {"一颗心", {".#.#.", "#####", "#####", ".###.", "..#.."}},
            {"小雨伞", {".###.", "#####", "..#..", "..#..", ".##.."}},
            {"山间小屋", {"..#..", ".###.", "#####", ".#.#.", ".###."}},
            {"小帆船", {"..#..", ".##..", "###..", "..#..", "#####"}},
            {"一枝郁金香", {"#.#.#", "#####", ".###.", "..#..", ".##.."}},
            {"小鱼", {".##..", "####.", "#####", "####.", ".##.#"}},
        };
    case ComputerDifficulty::medium:
        return {
            {"一叶新芽", {"......##", ".....###", "...#####", "..#####.", ".##.##..", ".####...", "..##....", ".#......"}},
            {"蝴蝶", {"##....##", "###..###", "####.###", ".######.", "..####..", ".######.", "###..###", "##....##"}},
            {"月牙", {"..####..", ".##.....", "##......", "##......", "##......", "##......", ".##.....", "..####.."}},
            {"茶盏", {"........", ".######.", "########", "########", ".######.", "..####..", "...##...", ".######."}},
            {"展翅", {"#......#", "##....##", "###..###", ".######.", "..####..", "...##...", "...##...", "..#..#.."}},
            {"红灯笼", {"...##...", ".######.", "########", "#.#..#.#", "#.#..#.#", "########", ".######.", "...##..."}},
        };
    // High leaves the switch and is served by the return below it, so the function returns a list
    // on every path.
    case ComputerDifficulty::high:
        break;
    }
    return {
        {"石拱桥", {"..........", "..........", "...####...", "..######..", ".########.", "###....###", "##......##",
                    "##......##", "##......##", "##......##"}},
        {"山寺宝塔", {"....##....", "...####...", "..######..", "....##....", "..######..", ".########.",
                      "....##....", "..######..", ".########.", "##########"}},
        {"一枝荷花", {"....##....", "...####...", "..######..", ".##.##.##.", ".########.", "..######..",
                      "....##....", "....#.....", ".####.###.", "..##..##.."}},
        {"林间白兔", {".#..#.....", ".#..#.....", ".####.....", ".#.##.....", ".####.....", ".######...",
                      ".#######..", ".########.", ".#######.#", "..##..##.."}},
        {"锦鲤", {"....##....", "...####...", "..######..", ".###..###.", ".########.", "..######..",
                  "...####...", "....##....", "...#..#...", "..##..##.."}},
        {"荷塘翠鸟", {"....###...", "...#####..", "..##.####.", "######....", "..#####...", "..######..",
                      "...######.", "....#####.", ".....#..#.", "..########"}},
    };
}

QList<NonogramLayout> makeNonogramLevels(ComputerDifficulty difficulty)
{
    QList<NonogramLayout> levels;
    for (const NonogramMotif &motif : nonogramMotifs(difficulty))
        levels.append(NonogramLayout(QString::fromUtf8(motif.name), motif.rows));
    return levels;
}

} // namespace

// Expects a square picture: `size` comes from the number of rows alone, and each row must have
// that many characters, because the column pass finds cells by `row * size + column`.
NonogramLayout::NonogramLayout(const QString &motif, const QStringList &rows) : motif(motif), size(int(rows.size()))
{
    for (const QString &row : rows) {
        QList<bool> line;
        for (QChar c : row)
            line.append(c == QLatin1Char('#'));
        pattern += line;
        rowClues.append(clue(line));
    }
    // Runs after the row loop because it reads across the finished grid. For the 5 × 5 heart,
    // column 0 reads blank, ink, ink, blank, blank and gives [2]; column 1 has ink in its first
    // four cells and gives [4].
    for (int column = 0; column < size; ++column) {
        QList<bool> line;
        for (int row = 0; row < size; ++row)
            line.append(pattern[row * size + column]);
        columnClues.append(clue(line));
    }
}

const QList<NonogramLayout> &NonogramLayout::levels(ComputerDifficulty difficulty)
{
    // The order of the tables matters: the difficulty's numeric value is the array index.
    static const std::array<QList<NonogramLayout>, 3> tables{makeNonogramLevels(ComputerDifficulty::low),
                                                             makeNonogramLevels(ComputerDifficulty::medium),
                                                             makeNonogramLevels(ComputerDifficulty::high)};
    return tables[size_t(difficulty)];
}

// Counts ink in `run` and closes the run at the first blank after it. For ".##.#" the blank in the
// fourth cell stores 2, and the last cell leaves a run of 1 still open, so the result is [2, 1].
QList<int> NonogramLayout::clue(const QList<bool> &line)
{
    QList<int> runs;
    int run = 0;
    for (bool filled : line) {
        if (filled) {
            ++run;
        } else if (run > 0) {
            // The `run > 0` test above keeps neighbouring blanks from adding zeros between the
            // runs.
            runs.append(run);
            run = 0;
        }
    }
    // A run that reaches the end of the line has no blank to close it; without this step, a fully
    // inked line would come out as [0].
    if (run > 0)
        runs.append(run);
    return runs.isEmpty() ? QList<int>{0} : runs;
}

} // namespace kivora
