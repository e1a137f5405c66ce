// The animal-seats board: garden geometry, seat names, the current animal, taps and drops.
#include "Kivora/LogicGames/AnimalSeatsBoardModel.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;

// Low level 1 seats rabbit, bear and fox (0, 1, 2) on one bench of 3; low level 2 seats
// rabbit, bear and cat (0, 1, 3); high level 1 seats all six animals on two rows of 3.
LogicRoundValue seats(D difficulty, int level, const QList<LogicMove> &moves = {})
{
    return logicRound(LogicGameKind::seating, difficulty, level, moves);
}

} // namespace

// Each test gives the model a finished round and drives it by taps or drops. The model only
// announces moves; its seating changes when `setRound` brings a new round.
class AnimalSeatsBoardTest : public QObject {
    Q_OBJECT

private slots:
    void oneRowGarden()
    {
        AnimalSeatsBoardModel board;
        board.setRound(seats(D::low, 1));
        QCOMPARE(board.rows(), 1);
        QCOMPARE(board.aspect(), 1.9);
        // 380 by 200 has the board's aspect of 1.9. The top inset is 0.22 * 200 = 44, which leaves
        // a seat 200 - 44 - 9 = 147 high.
        const SeatGardenGeometry garden(3, 3, 380, 200);
        QCOMPARE(garden.topInset, 0.22 * 200);
        QCOMPARE(garden.seatRect(2), QRectF(0.035 * 380 + 2 * garden.seatWidth, 44, garden.seatWidth, 200 - 44 - 9));
        // Seats are counted from 0 in the code and from 1 in the text.
        QCOMPARE(board.seatCaption(0), QStringLiteral("第 1 座 · 空位"));
        QCOMPARE(board.seatAccessibleName(2), QStringLiteral("第 3 座，空位"));
    }

    void twoRowGarden()
    {
        AnimalSeatsBoardModel board;
        board.setRound(seats(D::high, 1, {LogicMove::seat(5, 4)}));
        QCOMPARE(board.rows(), 2);
        QCOMPARE(board.aspect(), 1.23);
        QCOMPARE(board.columns(), 3);
        // 369 by 300 matches the aspect of 1.23. Two rows share 300 - 42 - 9 = 249, so each is
        // 124.5 high.
        const SeatGardenGeometry garden(6, 3, 369, 300);
        QCOMPARE(garden.topInset, 0.14 * 300);
        QCOMPARE(garden.rowHeight, (300 - 42 - 9) / 2.0);
        // Seat 4 sits in the back row, second from the left.
        QCOMPARE(garden.seatRect(4).topLeft(), QPointF(0.035 * 369 + garden.seatWidth, 42 + garden.rowHeight));
        QCOMPARE(board.seatCaption(0), QStringLiteral("前排第 1 座 · 空位"));
        // With two rows the count starts again in each: seat 4 is 4 - 3 = 1 in the back row, shown
        // as number 2.
        QCOMPARE(board.seatCaption(4), QStringLiteral("后排第 2 座 · 熊猫"));
        QCOMPARE(board.seatAccessibleName(4), QStringLiteral("后排第 2 座，熊猫"));
    }

    void stoolAndPortraitFitTheSeat()
    {
        const SeatGardenGeometry garden(6, 3, 600, 490);
        QVERIFY(garden.stoolHeight() > 0);
        // The stool is also bounded by the seat's width, so a tall, narrow seat does not get an
        // overly wide one.
        QVERIFY(garden.stoolHeight() <= 0.52 * garden.seatWidth);
        // The portrait sits on the stool's upper part and stays inside the seat above the caption.
        const double g = garden.rowHeight - 21;
        QVERIFY(garden.portraitHeight() > 0);
        // The space left above the portrait once 0.77 of the stool and the portrait itself are
        // taken off; the small tolerance allows for rounding when they fill the seat exactly.
        QVERIFY(g - 0.77 * garden.stoolHeight() - garden.portraitHeight() >= -0.001);
    }

    void tapsSeatTheTrayInOrder()
    {
        AnimalSeatsBoardModel board;
        board.setRound(seats(D::low, 1));
        // Connected before the first tap, because moves sent earlier would not be recorded.
        SentMoves sent(board);
        QCOMPARE(board.currentAnimal(), 0);
        board.tapSeat(2);
        // The host rebuilds the board with the new seating.
        board.setRound(seats(D::low, 1, {LogicMove::seat(0, 2)}));
        // Animal 0 is seated now, so the turn passes to the next one still in the tray.
        QCOMPARE(board.currentAnimal(), 1);
        board.tapSeat(0);
        QCOMPARE(sent.texts(), (QStringList{"seat 0@2", "seat 1@0"}));
    }

    void choosingASeatedAnimalMovesIt()
    {
        AnimalSeatsBoardModel board;
        board.setRound(seats(D::low, 1, {LogicMove::seat(0, 2)}));
        SentMoves sent(board);
        // Without this choice the current animal would be 1, the first one not yet seated.
        board.tapAnimal(0);
        QCOMPARE(board.currentAnimal(), 0);
        board.tapSeat(1);
        // Sending the move drops the selection at once, before any new round arrives.
        QCOMPARE(board.selected(), -1);
        QCOMPARE(sent.texts(), QStringList{"seat 0@1"});
    }

    void withEveryAnimalSeatedATapPicksUp()
    {
        AnimalSeatsBoardModel board;
        board.setRound(seats(D::low, 1, {LogicMove::seat(0, 0), LogicMove::seat(1, 1), LogicMove::seat(2, 2)}));
        SentMoves sent(board);
        // No animal is left in the tray and none is selected, so there is no current one.
        QCOMPARE(board.currentAnimal(), -1);
        board.tapSeat(1);
        QVERIFY(sent.moves.isEmpty());
        QCOMPARE(board.selected(), 1);
        QCOMPARE(board.currentAnimal(), 1);
        // Seat 2 already holds animal 2, and the move is sent all the same.
        board.tapSeat(2);
        QCOMPARE(sent.texts(), QStringList{"seat 1@2"});
    }

    // The text must be a whole number as it stands: a plus sign passes, but a space or a decimal
    // part does not. The number must also be an animal of the level, so 3 passes in level 2 and
    // fails in level 1.
    void drops_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("an animal of the level") << 2 << "3" << true;
        QTest::newRow("with a plus sign") << 2 << "+3" << true;
        QTest::newRow("an animal not in the level") << 1 << "3" << false;
        QTest::newRow("a word") << 2 << "x" << false;
        QTest::newRow("a decimal") << 2 << "3.0" << false;
        QTest::newRow("a leading space") << 2 << " 3" << false;
        QTest::newRow("nothing") << 2 << "" << false;
        QTest::newRow("negative") << 2 << "-1" << false;
    }
    void drops()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        AnimalSeatsBoardModel board;
        board.setRound(seats(D::low, level));
        SentMoves sent(board);
        // Selecting another animal first shows two things: an accepted drop sends the dropped
        // animal 3 and clears the selection, while a refused one leaves 1 selected.
        board.tapAnimal(1);
        QCOMPARE(board.dropAnimal(text, 1), accepted);
        QCOMPARE(sent.texts(), accepted ? QStringList{"seat 3@1"} : QStringList{});
        QCOMPARE(board.selected(), accepted ? -1 : 1);
    }
};

KIVORA_REGISTER_TEST(AnimalSeatsBoardTest)

#include "AnimalSeatsBoardTest.moc"
