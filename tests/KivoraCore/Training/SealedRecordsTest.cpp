// Attacks of a child with the sqlite3 tool on the records outside the ledger that pay tickets
// or open a page, against a store opened as the program opens a child's store.

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/KivoraCore/Vocabulary/VocabularyTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A child's store and the child's own sqlite3 connection to its file.
class ChildStore {
public:
    // The file must be declared before the store, since the store is opened from it; in
    // destruction the store closes first.
    ChildStore() : m_store(m_file.openAsChildStore()) {}

    TrainingStore &store() { return *m_store; }

    QJsonObject stored(const QString &key)
    {
        return m_store->read([&key](Database &database) {
            return Json::parse(*RewardState::readData(key, database)).toObject();
        });
    }

    /// Writes a rewardState value as the sqlite3 tool would.
    void forge(const QString &key, const QJsonObject &value)
    {
        // This only updates, so the key must already exist. A game has to be issued or loaded
        // through the store before its saved value can be forged; otherwise nothing changes.
        m_file.executeOutsideStore(QStringLiteral("UPDATE rewardState SET data=? WHERE key=?"),
                                   {Json::serialize(value), key});
    }

    qint64 count(const QString &sql)
    {
        return m_store->read([&sql](Database &database) { return database.fetchScalar<qint64>(sql); });
    }

    const TrainingFile &file() const { return m_file; }

private:
    TrainingFile m_file;
    std::unique_ptr<TrainingStore> m_store;
};

/// Fills the blanks of a Sudoku grid by backtracking; false when it cannot.
bool solveSudoku(QList<int> &cells)
{
    // Works in place on the first blank and recurses for the rest. On success the list holds the
    // full solution; on failure the blank is set back to 0, so the caller one level up can try its
    // next digit on an unchanged grid. A grid without blanks counts as solved without being
    // checked.
    const qsizetype blank = cells.indexOf(0);
    if (blank < 0)
        return true;
    for (int digit = 1; digit <= 9; ++digit) {
        cells[blank] = digit;
        SudokuGame probe;
        probe.cells = cells;
        // Only conflicts at the cell just filled matter, because the earlier digits were tested
        // when they were placed.
        if (!probe.conflicts().contains(int(blank)) && solveSudoku(cells))
            return true;
    }
    cells[blank] = 0;
    return false;
}

QJsonArray jsonCells(const QList<int> &cells)
{
    QJsonArray array;
    for (int cell : cells)
        array.append(cell);
    return array;
}

/// A solved puzzle under a fresh id with one blank left, then its last digit.
qint64 forgedSudokuWin(ChildStore &child)
{
    // Issuing the puzzle through the store creates the saved row that is overwritten below. A
    // result of -1 means the forgery could not be set up, while 0 means the store went through
    // with the final move without raising a failure.
    const SudokuGame issued = child.store().newSudoku(ComputerDifficulty::high, std::nullopt);
    QList<int> solution = issued.cells;
    if (!solveSudoku(solution))
        return -1;
    // The cell left open must be one without a clue, so that filling it is an ordinary last move.
    const int last = int(issued.clues.indexOf(0));
    QList<int> almost = solution;
    almost[last] = 0;
    SudokuGame forged = issued;
    forged.id = QUuid::createUuid();
    QJsonObject json = forged.toJson().toObject();
    json["cells"] = jsonCells(almost);
    child.forge(QStringLiteral("sudoku"), json);
    // The game handed to the store is given the same cells as the forged row, so the two agree
    // with each other and only the store's own record can tell that they were not issued.
    forged.cells = almost;
    child.store().saveSudoku(solution[last], last, forged);
    return 0;
}

/// A Sokoban save edited so that the boxes stand on the goals, then one step.
qint64 forgedSokobanWin(ChildStore &child)
{
    // A player who starts on a goal would share a cell with a box once the boxes are moved there,
    // so such levels are passed over.
    const auto level = std::find_if(SokobanLevel::all().begin(), SokobanLevel::all().end(), [](const SokobanLevel &l) {
        return l.difficulty == ComputerDifficulty::high && !l.goals.contains(l.initialPlayer);
    });
    const SokobanGame issued = child.store().loadSokoban(*level);
    QJsonObject json = issued.toJson().toObject();
    QList<int> goals(level->goals.begin(), level->goals.end());
    // Sorting makes the written list independent of the order in which the level yields its goals.
    std::sort(goals.begin(), goals.end());
    json["boxes"] = jsonCells(goals);
    child.forge(QStringLiteral("sokoban.game.") + level->id(), json);
    SokobanGame forged = issued;
    forged.boxes = level->goals;
    for (SokobanDirection direction : allSokobanDirections) {
        const std::optional<int> next = level->neighbour(issued.player, direction);
        // The step must lead to a cell that is not a goal, because every goal now holds a box and
        // stepping there would mean a push. If no direction fits, -1 reports that no move was
        // made.
        if (next && !level->goals.contains(*next)) {
            child.store().saveSokoban(SokobanAction::move(direction), forged);
            return 0;
        }
    }
    return -1;
}

/// A Sokoban save whose history holds a step the level does not allow.
qint64 forgedSokobanHistory(ChildStore &child)
{
    const SokobanGame issued = child.store().loadSokoban(SokobanLevel::all().first());
    QJsonObject json = issued.toJson().toObject();
    // Unlike the two forged wins, this needs no move: loading the level again is what has to
    // notice the step.
    json["history"] = QJsonArray{QJsonObject{{"previousPlayer", 0}}};
    child.forge(QStringLiteral("sokoban.game.") + issued.level.id(), json);
    child.store().loadSokoban(issued.level);
    return 0;
}

const ReadingWork sealedPoem =
    work(QStringLiteral("poem-1"), ReadingKind::poem, {englishSegment(QStringLiteral("Rain, rain."), 2)});

// Each test lets the store write or issue something, changes the database through a separate
// connection, and then uses the store again. What counts is that changed or added records neither
// pay nor unlock anything, while the program's own later writes go on working.
class SealedRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void forgedSavedGamesPayNothing_data()
    {
        QTest::addColumn<std::function<qint64(ChildStore &)>>("attack");
        // The functions are wrapped explicitly because Qt Test compares the type of the data with
        // the type of the column, and a bare function pointer would not match std::function.
        QTest::newRow("Sudoku solved under a fresh id") << std::function<qint64(ChildStore &)>(forgedSudokuWin);
        QTest::newRow("Sokoban boxes moved onto the goals") << std::function<qint64(ChildStore &)>(forgedSokobanWin);
        QTest::newRow("Sokoban history with an impossible step")
            << std::function<qint64(ChildStore &)>(forgedSokobanHistory);
    }

    void forgedSavedGamesPayNothing()
    {
        // The inner comparison fails on -1, so a forgery that could not be set up does not pass
        // unnoticed. The outer one requires the expected sentence as the failure, which also rules
        // out a call that simply returns.
        QFETCH(std::function<qint64(ChildStore &)>, attack);
        ChildStore child;
        // The damaged save is refused with one sentence and kept aside; nothing is paid.
        QCOMPARE(failureOf([&] { QCOMPARE(attack(child), 0); }), DamagedSaves::setAsideSentence);
        QCOMPARE(child.count("SELECT count(*) FROM rewardEvent WHERE id LIKE 'game_win:%'"), 0);
        QCOMPARE(child.count("SELECT count(*) FROM walletQuarantine WHERE id LIKE 'rewardState:%'"), 1);
    }

    void sudokuCellThatDisagreesWithItsClueIsDamage()
    {
        SudokuGame game = SudokuGame::random(ComputerDifficulty::low);
        const int clue = int(std::find_if(game.clues.begin(), game.clues.end(), [](int c) { return c != 0; })
                             - game.clues.begin());
        // The remainder keeps the digit within 1 to 9 and always makes it differ from the clue: 4
        // becomes 5 and 9 becomes 1. The damage is therefore the disagreement alone, not a digit
        // out of range.
        game.cells[clue] = game.clues[clue] % 9 + 1;
        QVERIFY_THROWS_EXCEPTION(DecodingError, SudokuGame::fromJson(game.toJson()));
    }

    void editedReadingSessionIsNotResumed()
    {
        ChildStore child;
        ReadingSession session = ReadingSession::create(sealedPoem, false, 60);
        // The first save must go through the store so that the row has a valid record; the edit
        // below then changes the data while that record stays as it was.
        session.revision = 1;
        QVERIFY(child.store().saveReadingSession(session));
        // Edited to a finished, eligible result: the page never gets it back to save again.
        ReadingSession edited = session;
        edited.phase = ReadingPhase::result;
        edited.scores = {{true, Date::now(), 100, 100, 60, {0, 0}, QList<qint64>{0, 1}, 2}};
        edited.finishedAt = Date::now();
        // The update needs no condition because this session is the only row in the table.
        child.file().executeOutsideStore(QStringLiteral("UPDATE readingSessions SET data=?"),
                                         {Json::serialize(edited.toJson())});
        QVERIFY(child.store().readingSessions().isEmpty());
        // The program's own next version replaces the edited row, which is kept aside.
        session.revision = 2;
        QVERIFY(child.store().saveReadingSession(session));
        QCOMPARE(child.store().readingSessions(), QList<ReadingSession>{session});
        QCOMPARE(child.count("SELECT count(*) FROM walletQuarantine WHERE id LIKE 'readingSessions:%'"), 1);
    }

    void insertedRowDoesNotOpenReading()
    {
        ChildStore child;
        // The row has the shape of an unlocked state but did not come through unlockReading, so
        // load ignores it. The real unlock afterwards must still succeed with that row already
        // present.
        child.file().executeOutsideStore(QStringLiteral("INSERT INTO readingAccess VALUES (1)"));
        QVERIFY(!child.store().load().readingOverride);
        child.store().unlockReading();
        QVERIFY(child.store().load().readingOverride);
    }

    void forgedCountedAnswersPayNoBatch()
    {
        VocabularyFixture vocabulary(12, true);
        const Date now = Date::now();
        // Seeing all cards comes before answering, and this first right answer is counted, which
        // gives the forged rows a genuine one to be copied from.
        VocabularySession session = vocabulary.answerRightly(vocabulary.seeAllCards(*vocabulary.start(now)), now);
        QVERIFY(session.answers.last().counted);
        // Three forged counted answers would make the next counted answer the fifth.
        for (int n = 0; n < 3; ++n)
            vocabulary.file.executeOutsideStore(
                QStringLiteral("INSERT INTO vocabularyAttempt SELECT roundID, 'forged%1', date, day, response, correct, "
                               "NULL, 1, 0, seconds FROM vocabularyAttempt LIMIT 1")
                    .arg(n));
        session = vocabulary.answerRightly(session, now);
        QVERIFY(session.answers.last().counted);
        QCOMPARE(session.answers.last().stars, 0);
        // A batch takes five counted answers. Only the two genuine ones are counted, leaving 5 - 2
        // = 3; with the three forged rows the total would have been 1 + 3 + 1 = 5 and the batch
        // complete.
        QCOMPARE(vocabulary.overview(now).remaining, 3);
        for (const WalletEvent &event : vocabulary.ledger())
            QVERIFY(!event.id.startsWith(QStringLiteral("vocabulary:batch:")));
    }

    void recordsOfBeforeTheSeals_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("first opening: sealed as found") << false;
        QTest::newRow("ledger the keyring records: no free pass") << true;
    }

    void recordsOfBeforeTheSeals()
    {
        QFETCH(bool, recorded);
        TrainingFile file;
        const QString owner = QStringLiteral("training.sqlite");
        {
            // The inner block closes this store before the tables are altered from outside. While
            // open, it leaves an unlocked reading page, a saved Sudoku and one paid vocabulary
            // batch for the second opening to judge.
            const auto older = file.open(ledgerKey(), false, std::nullopt, false, LedgerBinding{owner, false});
            older->unlockReading();
            older->newSudoku(ComputerDifficulty::low, std::nullopt);
            older->write([](Database &database) {
                WalletLedger::append(ledgerEvent(QStringLiteral("vocabulary:batch:1"), WalletEvent::Kind::vocabulary, 1,
                                                 noonOfMarch(10), QStringLiteral("2024-03-10")),
                                     database);
            });
        }
        // The records as an older program left them: seven counted answers and no seals.
        file.executeOutsideStore(QStringLiteral("DROP TABLE recordSeal"));
        file.executeOutsideStore(QStringLiteral("DELETE FROM kivora_migrations WHERE name='record-seals'"));
        for (int n = 0; n < 7; ++n)
            file.executeOutsideStore(QStringLiteral("INSERT INTO vocabularyAttempt VALUES ('R','w%1','2024-03-10 04:00:00.000',"
                                                    "'2024-03-10','x',1,1,1,0,5)")
                                         .arg(n));
        const auto store = file.open(ledgerKey(), false, std::nullopt, false, LedgerBinding{owner, recorded});
        // On a first opening the unlock is taken over as found; once the ledger is recorded, the
        // same unsealed row no longer opens reading.
        QCOMPARE(store->load().readingOverride, !recorded);
        // On a recorded ledger the count restarts from the batches the signed ledger paid.
        QCOMPARE(store->read([](Database &database) { return VocabularyStore::countedAnswers(database); }),
                 recorded ? 5 : 7);
        // An empty string stands for no failure: the unsealed Sudoku loads on a first opening and
        // is set aside on a recorded ledger.
        QCOMPARE(failureOf([&] { store->loadSudoku(); }), recorded ? DamagedSaves::setAsideSentence : QString());
    }

    void unreadableAnswerRowIsSkipped()
    {
        VocabularyFixture vocabulary(12, true);
        const Date now = Date::now();
        VocabularySession session = vocabulary.seeAllCards(*vocabulary.start(now));
        // The date column holds the number 12345 where the other rows hold text. The row must not
        // disturb the progress count, the saving of a further answer or the start of a session.
        vocabulary.file.executeOutsideStore(QStringLiteral(
            "INSERT INTO vocabularyAttempt VALUES ('elsewhere','word99',12345,'2024-03-10','x',1,NULL,0,0,1)"));
        QCOMPARE(vocabulary.overview(now).remaining, 5);
        session = vocabulary.answerRightly(session, now);
        QCOMPARE(session.answers.size(), 1);
        QVERIFY(vocabulary.start(now));
    }
};

} // namespace

// The test class lives in the unnamed namespace, so its registration and the generated moc code
// have to stay in this same source file, after the class.
KIVORA_REGISTER_TEST(SealedRecordsTest)
#include "SealedRecordsTest.moc"
