// The mirror-light board: every cell's picture, slant and accessible name, the beam only
// while the light is on, and clicks only on turnable mirrors.
#include "Kivora/LogicGames/MirrorLightBoardModel.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Low level 1: "v..." / "a.*." / "#..." / "#..#": the lamp (0) shines down onto mirror 4;
// turned, the mirror sends the light right onto the star 6.
LogicRoundValue firstMirrorLevel(const QList<LogicMove> &moves = {})
{
    // The moves are played in the order given on a fresh round, so each test states the whole
    // history that led to its position.
    return logicRound(LogicGameKind::mirrors, ComputerDifficulty::low, 1, moves);
}

} // namespace

// The first tests check how a single tile is turned into a face. The later ones drive the board
// model, which takes a round and answers clicks by sending moves.
class MirrorLightBoardTest : public QObject {
    Q_OBJECT

private slots:
    void facesOfTheTiles_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QString>("name");
        // Cells are counted row by row from 0, while names count rows and columns from 1. Cell 14
        // is 3 × 4 + 2, so it reads as row 4, column 3.
        const QStringList grid{"v.aP", "b*Q#", ".x..", "^><."};
        QTest::newRow("lamp down") << grid << 0 << false << false << "MirrorLantern" << false << "第 1 行，第 1 列，向下照的灯";
        QTest::newRow("lamp left") << grid << 14 << false << false << "MirrorLantern" << false << "第 4 行，第 3 列，向左照的灯";
        // Both slants share one picture, and mirrored flips it for a backslash. Tile a starts as a
        // slash and b as a backslash; turning swaps them, so a turned b is no longer mirrored.
        QTest::newRow("slash mirror") << grid << 2 << false << false << "MirrorReflector" << false << "第 1 行，第 3 列，斜杠镜";
        QTest::newRow("slash mirror turned") << grid << 2 << true << false << "MirrorReflector" << true << "第 1 行，第 3 列，反斜杠镜";
        QTest::newRow("backslash mirror") << grid << 4 << false << false << "MirrorReflector" << true << "第 2 行，第 1 列，反斜杠镜";
        QTest::newRow("backslash mirror turned") << grid << 4 << true << false << "MirrorReflector" << false << "第 2 行，第 1 列，斜杠镜";
        // Splitters follow the same flip rule as mirrors: P is the slash and Q the backslash.
        QTest::newRow("slash splitter") << grid << 3 << false << false << "MirrorPrism" << false << "第 1 行，第 4 列，斜杠分光镜";
        QTest::newRow("backslash splitter") << grid << 6 << false << false << "MirrorPrism" << true << "第 2 行，第 3 列，反斜杠分光镜";
        QTest::newRow("wall") << grid << 7 << false << false << "MirrorWall" << false << "第 2 行，第 4 列，石墙";
        QTest::newRow("star") << grid << 5 << false << false << "MirrorStar" << false << "第 2 行，第 2 列，未点亮的星星";
        // Being lit is passed in by the caller, not read from the grid: the tile is the same star
        // as in the row above.
        QTest::newRow("lit star") << grid << 5 << false << true << "MirrorLitStar" << false << "第 2 行，第 2 列，已点亮的星星";
        QTest::newRow("floor") << grid << 8 << false << false << "" << false << "第 3 行，第 1 列，空地";
        // An unrecognised letter gets no picture and reads as floor instead of failing.
        QTest::newRow("unknown tile") << grid << 9 << false << false << "" << false << "第 3 行，第 2 列，空地";
    }
    void facesOfTheTiles()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, cell);
        QFETCH(bool, turned);
        QFETCH(bool, lit);
        QFETCH(QString, picture);
        QFETCH(bool, mirrored);
        QFETCH(QString, name);
        const MirrorLayout layout(rows);
        // Each set holds at most the cell under test, so a wrong answer cannot come from a
        // neighbour's state.
        const MirrorCellFace face = MirrorCellFace::of(layout, cell, turned ? QSet<int>{cell} : QSet<int>{},
                                                       lit ? QSet<int>{cell} : QSet<int>{});
        QCOMPARE(face.picture, picture);
        QCOMPARE(face.mirrored, mirrored);
        QCOMPARE(face.accessibleName, name);
        // Compared with the layout's own rule, so the face and the puzzle cannot disagree about
        // which tiles turn.
        QCOMPARE(face.turnable, layout.canRotate(cell));
        // Only plain floor is hidden from assistive technologies.
        QCOMPARE(face.hidden, layout.tiles.at(cell) == u'.');
    }

    void lampsPointTheirBadges()
    {
        // The four lamps stand in the order up, right, down, left, so the expected direction
        // equals the cell number.
        const MirrorLayout layout(QStringList{"^>", "v<"});
        for (int cell = 0; cell < 4; ++cell)
            QCOMPARE(MirrorCellFace::of(layout, cell, {}, {}).lampDirection, QList<int>({0, 1, 2, 3}).at(cell));
        // A tile that is no lamp reports -1, since 0 already means up.
        QCOMPARE(MirrorCellFace::of(MirrorLayout(QStringList{"a.", ".."}), 0, {}, {}).lampDirection, -1);
    }

    void beamAndLitStarsOnlyWhileTheLightIsOn()
    {
        MirrorLightBoardModel board;
        // The mirror is already turned the right way, so only the missing light move keeps the
        // beam empty.
        board.setRound(firstMirrorLevel({LogicMove::rotate(4)}));
        QVERIFY(board.beam().segments.isEmpty());
        QCOMPARE(board.faces().at(6).picture, QStringLiteral("MirrorStar"));
        board.setRound(firstMirrorLevel({LogicMove::rotate(4), LogicMove::light()}));
        QVERIFY(board.lightOn());
        // Each pair is one step between neighbouring cells: down from the lamp to the mirror, then
        // right across the floor cell 5 to the star.
        const QList<std::pair<int, int>> expected{{0, 4}, {4, 5}, {5, 6}};
        QCOMPARE(board.beam().segments, expected);
        QCOMPARE(board.faces().at(6).accessibleName, QStringLiteral("第 2 行，第 3 列，已点亮的星星"));
        // With the mirror untouched the light leaves the grid and reaches no star.
        board.setRound(firstMirrorLevel({LogicMove::light()}));
        // An unturned slash sends the downward beam left, and the mirror stands in the first
        // column. The step from the lamp still shows, so the beam is not empty even though the
        // star stays dark.
        QVERIFY(!board.beam().segments.isEmpty());
        QCOMPARE(board.faces().at(6).picture, QStringLiteral("MirrorStar"));
    }

    void onlyMirrorsTakeClicks()
    {
        MirrorLightBoardModel board;
        board.setRound(firstMirrorLevel());
        SentMoves sent(board);
        // In turn these are the lamp, floor, the mirror, the star and two walls. 16 and -1 lie
        // outside the 4 × 4 grid and must be ignored too, not looked up.
        for (int cell : {0, 1, 4, 6, 8, 15, 16, -1})
            board.click(cell);
        QCOMPARE(sent.texts(), QStringList{"rotate 4"});
        QCOMPARE(board.cells().size(), 16);
    }
};

KIVORA_REGISTER_TEST(MirrorLightBoardTest)

#include "MirrorLightBoardTest.moc"
