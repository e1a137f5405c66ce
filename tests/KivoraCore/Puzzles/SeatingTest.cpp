/*
 * Checks that each seating level has exactly one solution and that clues, labels, moves and JSON
 * storage follow the bench rules. `seatingSolutions` tries every order of a level's animals and
 * lets `isSolved` judge each one, so the uniqueness test and the fixed level texts share the same
 * search. In the tables a seating is a list of ints in seat order with -1 for an empty seat, which
 * `seatsOf` turns into optionals. Benches of two rows number the front row first, then the back
 * row.
 */
#include "KivoraCore/Puzzles/SeatingPuzzle.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using Clue = SeatClue::Kind;

/// Every seating of the level's animals that satisfies all clues.
QList<QList<int>> seatingSolutions(const SeatLayout &layout)
{
    // `next_permutation` walks upwards and stops after the largest order, so it visits them all
    // only when it starts from the sorted one. Six animals give 720 orders, three give 6.
    QList<int> order = layout.animals;
    std::sort(order.begin(), order.end());
    QList<QList<int>> solutions;
    do {
        // A new puzzle for each order, filled seat by seat: the position in `order` is the seat
        // number.
        SeatingPuzzle puzzle;
        for (int animal : order)
            puzzle.seats.append(animal);
        if (puzzle.isSolved(layout))
            solutions.append(order);
    } while (std::next_permutation(order.begin(), order.end()));
    return solutions;
}

// Turns table values into seats; a negative value means nobody sits there.
QList<std::optional<int>> seatsOf(const QList<int> &values)
{
    QList<std::optional<int>> seats;
    for (int v : values)
        seats.append(v < 0 ? std::nullopt : std::optional(v));
    return seats;
}

// The clues as the player reads them, in the order of the layout.
QStringList sentences(const SeatLayout &layout)
{
    QStringList texts;
    for (const SeatClue &clue : layout.clues)
        texts << layout.clueSentence(clue);
    return texts;
}

// Names in seat order; the animal number is the index into the list of names.
QStringList seatedNames(const QList<int> &seating)
{
    QStringList names;
    for (int animal : seating)
        names << SeatLayout::animalNames()[animal];
    return names;
}

} // namespace

class SeatingTest : public QObject {
    Q_OBJECT

private slots:
    void everyLevelHasExactlyOneSeating()
    {
        // The number of levels per difficulty, indexed by the value of the enum.
        const std::array<qsizetype, 3> counts{5, 10, 30};
        QStringList report;
        for (D difficulty : allComputerDifficulties) {
            const QList<SeatLayout> &levels = SeatLayout::levels(difficulty);
            QCOMPARE(levels.size(), counts[size_t(difficulty)]);
            for (qsizetype i = 0; i < levels.size(); ++i) {
                const SeatLayout &level = levels[i];
                const QList<QList<int>> solutions = seatingSolutions(level);
                // Fails both for no solution and for several. The label counts levels from 1,
                // hence i + 1.
                QVERIFY2(solutions.size() == 1, qPrintable(levelID(difficulty, i + 1)));
                QVERIFY(checkShape(difficulty, level));
                report << QStringLiteral("%1=%2clues").arg(levelID(difficulty, i + 1)).arg(level.clues.size());
            }
        }
        qInfo().noquote() << "Animal seats, one seating each:" << report.join(QLatin1Char(' '));
    }

    void givenLevelsReadAsWritten_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("clues");
        QTest::addColumn<QStringList>("solution");
        // The rabbit sits directly left of the fox and two seats from the bear. In a row of three
        // this leaves rabbit, fox, bear.
        QTest::newRow("low 1") << int(D::low) << 1
                               << QStringList{"兔子和小熊同排，中间隔一个座位。", "兔子紧挨着狐狸，坐在它左边。"}
                               << QStringList{"兔子", "狐狸", "小熊"};
        QTest::newRow("low 2") << int(D::low) << 2 << QStringList{"小熊紧挨着兔子，坐在它左边。", "兔子坐在第 2 座。"}
                               << QStringList{"小熊", "兔子", "小猫"};
        // With the bear on seat 4, the fox and rabbit pair fits on seats 1 and 2 or on 2 and 3.
        // The second choice would put the cat on seat 1, which its clue forbids.
        QTest::newRow("medium 1") << int(D::medium) << 1
                                  << QStringList{"小熊坐在第 4 座。", "狐狸紧挨着兔子，坐在它左边。", "小猫不坐第 1 座。"}
                                  << QStringList{"狐狸", "兔子", "小猫", "小熊"};
        // Owl, rabbit and fox must fill the front row in that order, and the bear sits opposite
        // the fox on the last seat. Cat and panda share the other two back seats, and the cat may
        // not take the second, so it gets the first.
        QTest::newRow("high 1") << int(D::high) << 1
                                << QStringList{"狐狸坐在前排。", "兔子坐在狐狸左边，两只动物在同一排。", "小熊坐在狐狸正对面。",
                                               "猫头鹰坐在兔子左边，两只动物在同一排。", "小猫不坐后排第 2 座。"}
                                << QStringList{"猫头鹰", "兔子", "狐狸", "小猫", "熊猫", "小熊"};
    }

    void givenLevelsReadAsWritten()
    {
        QFETCH(int, difficulty);
        QFETCH(int, number);
        QFETCH(QStringList, clues);
        QFETCH(QStringList, solution);
        // `number` counts from 1 like the level labels, the list from 0.
        const SeatLayout &level = SeatLayout::levels(D(difficulty))[number - 1];
        QCOMPARE(sentences(level), clues);
        // `first()` needs at least one solution; `everyLevelHasExactlyOneSeating` checks that for
        // these levels.
        QCOMPARE(seatedNames(seatingSolutions(level).first()), solution);
    }

    void cluesOnATwoRowBench_data()
    {
        QTest::addColumn<QList<int>>("seats");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("animal");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("holds");
        // Animal i sits on seat i, so in the rows using this bench the animal numbers can be read
        // as seat numbers. With three columns, 0 to 2 are the front row and 3 to 5 the back row.
        const QList<int> bench{0, 1, 2, 3, 4, 5};
        // Seats 2 and 3 follow each other by number, but one ends the front row and the other
        // begins the back row.
        QTest::newRow("seats 2 and 3 are no neighbours") << bench << int(Clue::nextLeft) << 2 << 3 << false;
        QTest::newRow("seats 0 and 1 are neighbours") << bench << int(Clue::nextLeft) << 0 << 1 << true;
        QTest::newRow("seats 0 and 3 are opposite") << bench << int(Clue::opposite) << 0 << 3 << true;
        QTest::newRow("seats 0 and 4 are not opposite") << bench << int(Clue::opposite) << 0 << 4 << false;
        QTest::newRow("apart by two in a row") << bench << int(Clue::apart) << 3 << 5 << true;
        // The numbers differ by two as in the case above, yet the seats lie in different rows, so
        // the clue fails.
        QTest::newRow("apart across rows") << bench << int(Clue::apart) << 1 << 3 << false;
        QTest::newRow("left of in the back row") << bench << int(Clue::leftOf) << 3 << 5 << true;
        QTest::newRow("left of across rows") << bench << int(Clue::leftOf) << 2 << 3 << false;
        QTest::newRow("same row") << bench << int(Clue::sameRow) << 4 << 3 << true;
        // For this kind `other` is a row counted from 0, not an animal: seat 4 with three columns
        // is in row 4 / 3 = 1.
        QTest::newRow("back row") << bench << int(Clue::row) << 4 << 1 << true;
        // Here `other` is a seat number. Animal 1 sits on seat 1 and not on seat 0, so the clue
        // holds.
        QTest::newRow("not at, seated elsewhere") << bench << int(Clue::notAt) << 1 << 0 << true;
        // An animal without a seat does not satisfy even a negative clue, so a half-filled bench
        // cannot pass by absence.
        QTest::newRow("not at, not seated") << QList<int>{0, -1, 2, 3, 4, 5} << int(Clue::notAt) << 1 << 0 << false;
        QTest::newRow("other not seated") << QList<int>{0, -1, 2, 3, 4, 5} << int(Clue::sameRow) << 0 << 1 << false;
    }

    void cluesOnATwoRowBench()
    {
        QFETCH(QList<int>, seats);
        QFETCH(int, kind);
        QFETCH(int, animal);
        QFETCH(int, other);
        QFETCH(bool, holds);
        // Six animals and three columns make two rows. The clue list can stay empty because the
        // clue is handed to `clueHolds` directly.
        const SeatLayout bench{{0, 1, 2, 3, 4, 5}, 3, {}};
        QCOMPARE(bench.clueHolds(seatsOf(seats), {Clue(kind), animal, other}), holds);
    }

    void seatNames()
    {
        const SeatLayout twoRows{{0, 1, 2, 3, 4, 5}, 3, {}};
        // Seat 4 is row 1, column 1 counted from 0, which reads as back row, second seat. With one
        // row the label drops the row.
        QCOMPARE(twoRows.seatLabel(4), QStringLiteral("后排第 2 座"));
        QCOMPARE(twoRows.seatLabel(0), QStringLiteral("前排第 1 座"));
        const SeatLayout oneRow{{0, 1, 2}, 3, {}};
        QCOMPARE(oneRow.seatLabel(2), QStringLiteral("第 3 座"));
    }

    void seatingMoves_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("animal");
        QTest::addColumn<int>("seat");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<int>>("after");
        // Two seated animals trade places, so a move along a full bench loses nobody.
        QTest::newRow("swap with the occupant") << QList<int>{0, 1, -1} << 0 << 1 << true << QList<int>{1, 0, -1};
        QTest::newRow("former seat left empty") << QList<int>{0, -1, -1} << 0 << 2 << true << QList<int>{-1, -1, 0};
        // Animal 2 has no seat to offer in exchange, so animal 0 leaves the bench.
        QTest::newRow("newcomer sends the occupant off") << QList<int>{0, -1, -1} << 2 << 0 << true << QList<int>{2, -1, -1};
        QTest::newRow("the seat it holds") << QList<int>{0, -1, -1} << 0 << 0 << false << QList<int>{0, -1, -1};
        QTest::newRow("seat -1") << QList<int>{-1, -1, -1} << 0 << -1 << false << QList<int>{-1, -1, -1};
        QTest::newRow("seat past the bench") << QList<int>{-1, -1, -1} << 0 << 3 << false << QList<int>{-1, -1, -1};
        QTest::newRow("animal not in the level") << QList<int>{-1, -1, -1} << 5 << 0 << false << QList<int>{-1, -1, -1};
    }

    void seatingMoves()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, animal);
        QFETCH(int, seat);
        QFETCH(bool, changed);
        QFETCH(QList<int>, after);
        // Starts as checked, so that the last comparison can tell whether the move cleared the
        // flag.
        SeatingPuzzle puzzle{seatsOf(before), true};
        QCOMPARE(puzzle.seat(animal, seat, {0, 1, 2}), changed);
        QCOMPARE(puzzle.seats, seatsOf(after));
        // A real change makes an earlier check out of date and clears it; a refused move leaves it
        // set.
        QCOMPARE(puzzle.checked, !changed);
    }

    void randomSeatingKeepsEachAnimalOnceAndRoundTrips()
    {
        QRandomGenerator random = propertyRandom();
        const SeatLayout &level = SeatLayout::levels(D::high).first();
        SeatingPuzzle puzzle = SeatingPuzzle::fresh(level);
        for (int move = 0; move < 500; ++move) {
            const SeatingPuzzle before = puzzle;
            // Both draws run from -1 to 6, one step past each end of the six animals and seats, so
            // refusals occur as well as moves.
            if (!puzzle.seat(random.bounded(-1, 7), random.bounded(-1, 7), level.animals)) {
                QCOMPARE(puzzle, before);
                continue;
            }
            QCOMPARE(puzzle.seats.size(), 6);
            QList<int> seated;
            for (const auto &animal : puzzle.seats) {
                if (animal)
                    seated.append(*animal);
            }
            // The set drops duplicates, so equal sizes mean that no animal sits on two seats.
            QCOMPARE(QSet<int>(seated.begin(), seated.end()).size(), seated.size());
            QCOMPARE(SeatingPuzzle::fromJson(puzzle.toJson()), puzzle);
        }
    }

    void jsonForm()
    {
        const SeatingPuzzle puzzle{seatsOf({2, -1, 0}), false};
        const QJsonObject json = puzzle.toJson().toObject();
        // An empty seat is stored as null, so each seat keeps its position in the array.
        QCOMPARE(json["seats"], (QJsonArray{2, QJsonValue::Null, 0}));
        QCOMPARE(json["checked"], false);
        QCOMPARE(SeatingPuzzle::fromJson(json), puzzle);
        // The `checked` key is absent here, and decoding refuses the object.
        QVERIFY_THROWS_EXCEPTION(DecodingError, SeatingPuzzle::fromJson(QJsonObject{{"seats", QJsonArray{}}}));
    }

private:
    /// The benches, clue counts and clue kinds each difficulty promises.
    static bool checkShape(D difficulty, const SeatLayout &level)
    {
        // True if each clue of the level has one of the allowed kinds; unused kinds are not
        // reported.
        const auto kinds = [&level](std::initializer_list<Clue> allowed) {
            return std::all_of(level.clues.begin(), level.clues.end(), [&](const SeatClue &clue) {
                return std::find(allowed.begin(), allowed.end(), clue.kind) != allowed.end();
            });
        };
        const qsizetype clues = level.clues.size();
        switch (difficulty) {
        case D::low:
            // Three animals on three columns form one row, so the kinds that compare rows are left
            // out. Which three animals take part is open, unlike at the other difficulties.
            return level.animals.size() == 3 && level.columns == 3 && clues >= 2 && clues <= 3
                && kinds({Clue::at, Clue::notAt, Clue::nextLeft, Clue::leftOf, Clue::apart});
        case D::medium:
            return level.animals == QList<int>{0, 1, 2, 3} && level.columns == 4 && clues == 3
                && kinds({Clue::at, Clue::notAt, Clue::nextLeft, Clue::leftOf, Clue::apart});
        case D::high:
            break;
        }
        // The two-row bench adds the kinds `row`, `opposite` and `sameRow`, and gives up `at`,
        // which would name a seat outright.
        return level.animals == QList<int>{0, 1, 2, 3, 4, 5} && level.columns == 3 && clues >= 4 && clues <= 7
            && kinds({Clue::notAt, Clue::row, Clue::nextLeft, Clue::leftOf, Clue::apart, Clue::opposite, Clue::sameRow});
    }
};

KIVORA_REGISTER_TEST(SeatingTest)
#include "SeatingTest.moc"
