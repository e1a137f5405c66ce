/*
 * Checks the mirror puzzle's light tracing and the level tables built on it. The main test tries
 * every combination of turned mirrors in each level and demands exactly one smallest solution,
 * after checking the level's content. The others pin down traced paths step by step, the tiles
 * that stop light or can turn, and the saved form. Cells are numbered row by row from 0, and a
 * path is a list of steps from one cell to the next.
 */
#include "KivoraCore/Puzzles/MirrorLayout.h"
#include "KivoraCore/Puzzles/MirrorPuzzle.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using Segments = QList<std::pair<int, int>>;

// The result is in ascending cell order, and smallestSolutions uses positions in it as bit
// numbers.
QList<int> mirrorCells(const MirrorLayout &layout)
{
    QList<int> cells;
    for (int i = 0; i < layout.tiles.size(); ++i) {
        if (layout.canRotate(i))
            cells.append(i);
    }
    return cells;
}

/// The smallest sets of turned mirrors that light every star, found by trying every set.
QList<QSet<int>> smallestSolutions(const MirrorLayout &layout)
{
    const QList<int> mirrors = mirrorCells(layout);
    QList<QSet<int>> best;
    // One more than any set can hold, so the first solution found is accepted whatever its size.
    qsizetype bestSize = mirrors.size() + 1;
    // Each number stands for one set, with bit n for mirrors[n]: for mirrors {4, 9}, subset 2
    // turns only cell 9. Seven mirrors make 128 traces. The shift needs fewer than 32 mirrors.
    for (quint32 subset = 0; subset < (1u << mirrors.size()); ++subset) {
        QSet<int> flipped;
        for (qsizetype bit = 0; bit < mirrors.size(); ++bit) {
            if (subset & (1u << bit))
                flipped.insert(mirrors[bit]);
        }
        if (layout.trace(flipped).litStars != layout.goals || flipped.size() > bestSize)
            continue;
        // A strictly smaller set throws out those kept so far, while one of equal size joins them.
        // After two sets of 3, a set of 2 leaves a list of one. If nothing lights every star, the
        // list stays empty.
        if (flipped.size() < bestSize)
            best.clear();
        bestSize = flipped.size();
        best.append(flipped);
    }
    return best;
}

// kinds is a set of characters, not a word: "ab" counts the tiles that are either a or b.
qsizetype countTiles(const MirrorLayout &layout, const QString &kinds)
{
    return std::count_if(layout.tiles.begin(), layout.tiles.end(), [&](QChar c) { return kinds.contains(c); });
}

} // namespace

class MirrorTest : public QObject {
    Q_OBJECT

private slots:
    void everyLevelHasOneSmallestSetOfTurns()
    {
        QStringList report;
        for (D difficulty : allComputerDifficulties) {
            const QList<MirrorLayout> &levels = MirrorLayout::levels(difficulty);
            QCOMPARE(levels.size(), qsizetype(difficulty == D::low ? 5 : difficulty == D::medium ? 10 : 30));
            for (qsizetype i = 0; i < levels.size(); ++i) {
                const MirrorLayout &level = levels[i];
                const QString id = levelID(difficulty, i + 1);
                // Comes before the search because it bounds the number of mirrors, and with it the
                // number of sets to try.
                QVERIFY2(checkContent(difficulty, int(i + 1), level), qPrintable(id));
                // No star may be lit before the first turn, so a level cannot start out solved.
                QVERIFY2(level.trace({}).litStars.isEmpty(), qPrintable(id));
                const QList<QSet<int>> solutions = smallestSolutions(level);
                // Fails for no solution as well as for several, and so also guards the call to
                // first() below.
                QVERIFY2(solutions.size() == 1, qPrintable(id));
                report << QStringLiteral("%1=%2turns").arg(id).arg(solutions.first().size());
            }
        }
        qInfo().noquote() << "Mirror light, smallest turns:" << report.join(QLatin1Char(' '));
    }

    void tracingTheGivenLevels()
    {
        const MirrorLayout &low1 = MirrorLayout::levels(D::low).first();
        // On this 4 by 4 grid the light goes down from cell 0 to the mirror at 4 and then leaves
        // the grid, which adds no step. Turned, the mirror sends it right through 5 to the star at
        // 6.
        QCOMPARE(low1.trace({}).segments, (Segments{{0, 4}}));
        const MirrorLayout::Beam lit = low1.trace({4});
        QCOMPARE(lit.segments, (Segments{{0, 4}, {4, 5}, {5, 6}}));
        QCOMPARE(lit.litStars, QSet<int>{6});
        QCOMPARE(lit.litStars, low1.goals);

        const MirrorLayout &high1 = MirrorLayout::levels(D::high).first();
        // The light splits at cell 14. The branch down through 20 is followed to its end at 23
        // before the one through 13 is taken up, and this order is part of what is compared. Cell
        // 22 is crossed twice, once upwards and once to the right.
        QCOMPARE(high1.trace({}).segments,
                 (Segments{{34, 28}, {28, 22}, {22, 16}, {16, 15}, {15, 14}, {14, 20}, {20, 21}, {21, 22}, {22, 23},
                           {14, 13}, {13, 12}, {12, 18}, {18, 19}, {19, 20}, {20, 26}}));
        QCOMPARE(high1.trace({12, 18, 20}).litStars, (QSet<int>{6, 24}));
        // Entry 15 is level 16, the first on the larger grid.
        QCOMPARE(MirrorLayout::levels(D::high)[15].size, 7);
    }

    void lightStops_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Segments>("segments");
        QTest::addColumn<QList<int>>("lit");
        // The step into the star is still recorded, but the second star behind it stays dark.
        QTest::newRow("a star stops the light") << QStringList{">**", "...", "..."} << Segments{{0, 1}} << QList<int>{1};
        // The step into the wall is recorded as well, although the light gets no further.
        QTest::newRow("a wall stops the light") << QStringList{">#*", "...", "..."} << Segments{{0, 1}} << QList<int>{};
        QTest::newRow("leaving the grid adds nothing") << QStringList{"..<", "...", "..."} << Segments{{2, 1}, {1, 0}}
                                                       << QList<int>{};
        // The splitter sends the light round a ring of mirrors and back into itself, where it stops.
        QTest::newRow("a loop of mirrors ends") << QStringList{"a.b", ".>Q", "b.a"}
                                                << Segments{{4, 5}, {5, 8}, {8, 7}, {7, 6}, {6, 3}, {3, 0}, {0, 1}, {1, 2}, {2, 5}}
                                                << QList<int>{};
    }

    void lightStops()
    {
        QFETCH(QStringList, rows);
        QFETCH(Segments, segments);
        QFETCH(QList<int>, lit);
        const MirrorLayout::Beam beam = MirrorLayout(rows).trace({});
        // Steps are compared in order, the stars below as a set.
        QCOMPARE(beam.segments, segments);
        QCOMPARE(beam.litStars, QSet<int>(lit.begin(), lit.end()));
    }

    void rotatingAndSlants()
    {
        const MirrorLayout layout(QStringList{"aPQ", "#*>", "b.."});
        // Splitters, wall, star, lamp, floor and an index off either end: only the a and b tiles
        // turn.
        for (int cell : {1, 2, 3, 4, 5, 7, -1, 9})
            QVERIFY(!layout.canRotate(cell));
        QVERIFY(layout.canRotate(0) && layout.canRotate(6));
        // a and b are the two slants at rest, and being in the flipped set swaps one for the
        // other.
        QVERIFY(layout.isSlash(0, {}));
        QVERIFY(!layout.isSlash(0, {0}));
        QVERIFY(!layout.isSlash(6, {}));
        QVERIFY(layout.isSlash(6, {6}));
    }

    void randomTurnsKeepTheLightInsideAndRoundTrip()
    {
        QRandomGenerator random = propertyRandom();
        for (D difficulty : allComputerDifficulties) {
            for (const MirrorLayout &level : MirrorLayout::levels(difficulty)) {
                const QList<int> mirrors = mirrorCells(level);
                MirrorPuzzle puzzle;
                for (int move = 0; move < 20; ++move) {
                    const int cell = mirrors[random.bounded(int(mirrors.size()))];
                    const MirrorPuzzle before = puzzle;
                    // remove returns false when the cell was not in the set, so this pair of lines
                    // turns a mirror either way. The same toggle below must lead back to the
                    // earlier puzzle.
                    if (!puzzle.flipped.remove(cell))
                        puzzle.flipped.insert(cell);
                    const MirrorLayout::Beam beam = level.trace(puzzle.flipped);
                    QVERIFY(beam.litStars.size() <= level.goals.size());
                    // Light can leave a cell in four directions, each recorded once at most. That
                    // makes 64 steps on a 4 by 4 grid; a loop that was not cut off would go past
                    // it.
                    QVERIFY(beam.segments.size() <= 4 * level.size * level.size);
                    for (const auto &[from, to] : beam.segments)
                        QVERIFY(from >= 0 && to >= 0 && from < level.tiles.size() && to < level.tiles.size());
                    QCOMPARE(MirrorPuzzle::fromJson(puzzle.toJson()), puzzle);
                    MirrorPuzzle undone = puzzle;
                    if (!undone.flipped.remove(cell))
                        undone.flipped.insert(cell);
                    QCOMPARE(undone, before);
                }
            }
        }
    }

    void jsonForm()
    {
        const MirrorPuzzle puzzle{{4}, true};
        const QJsonObject json = puzzle.toJson().toObject();
        QCOMPARE(json["flipped"], QJsonArray{4});
        QCOMPARE(json["lightOn"], true);
        QCOMPARE(MirrorPuzzle::fromJson(json), puzzle);
        // lightOn is required: leaving it out is an error and does not default to false.
        QVERIFY_THROWS_EXCEPTION(DecodingError, MirrorPuzzle::fromJson(QJsonObject{{"flipped", QJsonArray{}}}));
    }

private:
    /// The grid size, stars, mirrors and splitters each difficulty promises.
    static bool checkContent(D difficulty, int number, const MirrorLayout &level)
    {
        const qsizetype mirrors = countTiles(level, QStringLiteral("ab"));
        const qsizetype splitters = countTiles(level, QStringLiteral("PQ"));
        // The four lamp characters give the direction of the light, and a level must have one of
        // them in total.
        const bool oneLamp = countTiles(level, QStringLiteral("^>v<")) == 1;
        if (level.tiles.size() != level.size * level.size || !oneLamp)
            return false;
        switch (difficulty) {
        case D::low:
            return level.size == 4 && level.goals.size() == 1 && mirrors >= 1 && mirrors <= 2 && splitters == 0;
        case D::medium:
            return level.size == 5 && level.goals.size() == 1 && mirrors >= 3 && mirrors <= 4 && splitters == 0;
        case D::high:
            // High is judged after the switch because its grid size also depends on the level
            // number: 6 up to level 15, then 7.
            break;
        }
        return level.size == (number <= 15 ? 6 : 7) && level.goals.size() == 2 && mirrors >= 4 && mirrors <= 7
            && splitters == 1;
    }
};

KIVORA_REGISTER_TEST(MirrorTest)
#include "MirrorTest.moc"
