/*
 * Puts databases into the shape older layouts had, runs the migrations over them and checks what
 * became of the rows. The old shapes are made in several ways: by a short migrator, by scripts
 * that rebuild tables and delete names from kivora_migrations, or by a lone junqiRoom table handed
 * straight to migrateLegacyJunqiRoom. Data that decodes must arrive with the same meaning in the
 * new tables, while data that does not must stop the migration and leave the old tables as they
 * were.
 */
#include "KivoraCore/Database/DatabaseMigrator.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/LegacyJunqiRoom.h"
#include "KivoraCore/Training/TrainingMigrations.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

/// The first four migrations exactly as the earliest versions applied them.
void makeFourMigrationDatabase(const QString &path)
{
    // These four names also open the current migration list, so a later opening of the file skips
    // them and applies the other twenty. Under different names, the plain CREATE TABLE statements
    // would run again and fail on tables that already exist.
    DatabaseMigrator early;
    early.registerMigration(QStringLiteral("training-v1"),
                            QStringLiteral("CREATE TABLE tutorial (id INTEGER PRIMARY KEY);\n"
                                           "CREATE TABLE rounds (id TEXT PRIMARY KEY, level INTEGER NOT NULL, correct "
                                           "INTEGER NOT NULL,\n"
                                           "    attempts INTEGER NOT NULL, eligible BOOLEAN NOT NULL, passed BOOLEAN "
                                           "NOT NULL,\n"
                                           "    completedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);\n"
                                           "CREATE TABLE levels (level INTEGER PRIMARY KEY, streak INTEGER NOT NULL, "
                                           "cleared BOOLEAN NOT NULL);"));
    early.registerMigration(QStringLiteral("reading-v1"),
                            QStringLiteral("CREATE TABLE readingAccess (id INTEGER PRIMARY KEY);\n"
                                           "CREATE TABLE readingSessions (id TEXT PRIMARY KEY, modified DOUBLE NOT "
                                           "NULL, data BLOB NOT NULL);"));
    early.registerMigration(QStringLiteral("typing-rewards"),
                            QStringLiteral("CREATE TABLE typingAwards (id TEXT PRIMARY KEY, date DATETIME NOT NULL, "
                                           "stars INTEGER NOT NULL, passage TEXT);\n"
                                           "CREATE INDEX typingAwardDate ON typingAwards(date);\n"
                                           "CREATE TABLE recommendation (day TEXT PRIMARY KEY, work TEXT NOT NULL);"));
    early.registerMigration(QStringLiteral("knowledge-lessons"),
                            QStringLiteral("CREATE TABLE knowledgePass (lessonID TEXT PRIMARY KEY, date DATETIME NOT "
                                           "NULL, stars INTEGER NOT NULL)"));
    DatabaseQueue queue(path);
    early.migrate(queue);
    queue.write([](Database &database) {
        // Each row stands for a case of the conversion: abc has no passage and becomes a typing
        // award, p1:2 has one and becomes a reading award, r3 has a date without milliseconds and
        // falls on the next day, and L1 carries more stars than a day's lessons may earn.
        database.executeScript(QStringLiteral(
            "INSERT INTO typingAwards VALUES ('abc', '2024-03-10 12:00:00.000', 20, NULL);"
            "INSERT INTO typingAwards VALUES ('p1:2', '2024-03-10 13:00:00.000', 10, 'passage');"
            "INSERT INTO typingAwards VALUES ('r3', '2024-03-11 09:00:00', 4, NULL);"
            "INSERT INTO knowledgePass VALUES ('L1', '2024-03-10 14:00:00.000', 30);"));
    });
}

// Reads an ISO time; the trailing Z in the arguments makes Qt take it as UTC, so the expected
// dates do not shift with the time zone of the machine running the tests.
Date at(const char *utc)
{
    return Date::fromDateTime(QDateTime::fromString(QLatin1String(utc), Qt::ISODate));
}

// One ledger entry the conversion should produce. The test compares by index, so a list of these
// must follow ledger order, which is not date order: the typing awards come first and the lesson
// last, although r3 is dated after L1.
struct ExpectedAward {
    QString id;
    WalletEvent::Kind kind;
    // The amount left after the daily caps, which can be lower than the stars in the old table.
    qint64 stars;
    Date date;
};

} // namespace

// Lets test data columns carry the type. The macro has to stand at global scope, which is why the
// unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(ExpectedAward)

namespace {

const QString legacyTableID = QStringLiteral("5a0c7e52-3f1b-4c8e-9d2a-6b7c8d9e0f10");

// Pastes `game` unescaped into the object as further members, so it must hold at least one
// complete member without outer braces: passing "version":1 ends the text with
// "closed":false,"version":1}. The arguments are filled in by a single arg call, so a percent sign
// inside `game` is not taken for a placeholder.
QByteArray legacyRoom(const QString &game, bool closed = false)
{
    return QStringLiteral(R"({"id":"%1","invitation":"0F1E2D3C","mode":"computer","closed":%2,%3})")
        .arg(legacyTableID, QLatin1String(closed ? "true" : "false"), game)
        .toUtf8();
}

/// A stored table of `kind` in the current layout, or in the older single-table layout
/// (its Junqi game and version under "table") when `older`.
QByteArray storedRoom(BoardGameKind kind, bool older = false, bool closed = false)
{
    JunqiRoom room = JunqiRoom::create(kind, JunqiMode::browser, std::nullopt, std::nullopt, GoBoardSize::thirteen);
    room.closed = closed;
    room.seat(QStringLiteral("friend"));
    QJsonObject json = room.toJson().toObject();
    if (older) {
        // Only a Junqi room has an object at rules, junqi, _0; for another kind the lookup gives
        // an empty object, so `older` is meant for Junqi alone. Version 5 differs from the 1 that
        // rooms in the current layout show, which lets legacyBoardTableMoves see that the number
        // was taken from inside the table.
        QJsonObject table = json.value("rules").toObject().value("junqi").toObject().value("_0").toObject();
        table.insert(QStringLiteral("version"), 5);
        json.remove(QStringLiteral("rules"));
        json.remove(QStringLiteral("version"));
        json.insert(QStringLiteral("table"), table);
    }
    return Json::serialize(json);
}

/// Turns a current training database back into one of the time before tables of every
/// kind and archives of every kind, with the sqlite3 tool: the single junqiRoom holding
/// `stored` and two archived Junqi games.
void makeSingleTableDatabase(const TrainingFile &file, const QByteArray &stored)
{
    // The returned store is dropped at the end of this statement, so the schema is complete and
    // the store closed before the tool changes the file.
    file.open();
    QByteArray quoted = stored;
    // Doubling each single quote keeps the JSON inside its SQL literal: it's becomes it''s.
    quoted.replace('\'', "''");
    // Removing the two names from kivora_migrations makes the next opening run exactly those
    // migrations again; with the names left in place the old tables would stay untouched. The CAST
    // stores the JSON text as a blob, the type the data column holds.
    const ToolRun run = runTool(
        QStringLiteral("sqlite3"), {file.path()},
        "DROP TABLE boardRoom; DROP TABLE junqiArchive;\n"
        "CREATE TABLE junqiRoom (slot INTEGER PRIMARY KEY CHECK(slot=1), data BLOB NOT NULL);\n"
        "CREATE TABLE junqiArchive (id TEXT PRIMARY KEY, label TEXT NOT NULL, board TEXT NOT NULL);\n"
        "INSERT INTO junqiArchive VALUES ('g1','first','{}'),('g2','second','{}');\n"
        "INSERT INTO junqiRoom VALUES (1, CAST('" + quoted + "' AS BLOB));\n"
        "DELETE FROM kivora_migrations WHERE name IN ('board-game-archives','independent-board-tables');\n");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
}

// Looks at the file through the sqlite3 tool, so it also works when the store refuses to open. The
// tool prints one name per line, and skipping empty parts drops the piece after the last line
// break.
QStringList tableNames(const QString &path)
{
    return QString::fromUtf8(runTool(QStringLiteral("sqlite3"), {path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"}).output)
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once per row.
// Each test makes its own TrainingFile, so the tests share no database and can run in any order.
class TrainingMigrationTest : public QObject {
    Q_OBJECT

private slots:
    // The expected stars come from spending the caps in ledger order. On 10 March typing takes 20
    // of the 25, so the 10-star passage gets the remaining 5, and the 30-star lesson is cut to 20;
    // the day's 45 stay below 60. The award r3 falls on the next day and keeps its 4.
    void earlyDatabaseIsBroughtUpToDate_data()
    {
        QTest::addColumn<bool>("familyRequired");
        QTest::addColumn<QList<ExpectedAward>>("expected");
        using K = WalletEvent::Kind;
        // Default caps: 60 a day for learning, 25 for typing and reading, 20 for lessons.
        QTest::newRow("local child") << false
                                     << QList<ExpectedAward>{
                                            {"typing_round:abc", K::typing, 20, at("2024-03-10T12:00:00Z")},
                                            {"typing_seg:p1:2", K::reading, 5, at("2024-03-10T13:00:00Z")},
                                            {"typing_round:r3", K::typing, 4, at("2024-03-11T09:00:00Z")},
                                            {"lesson_pass:L1", K::lesson, 20, at("2024-03-10T14:00:00Z")},
                                        };
        // With a family required but no family rules in the file, the old awards give no ledger
        // entries at all.
        QTest::newRow("family child without family rules") << true << QList<ExpectedAward>{};
    }

    void earlyDatabaseIsBroughtUpToDate()
    {
        QFETCH(bool, familyRequired);
        QFETCH(QList<ExpectedAward>, expected);
        TrainingFile file;
        makeFourMigrationDatabase(file.path());
        // The key is needed during the opening itself, because the migrations sign the entries
        // they create; the query below counts only copies with a 32-byte signature.
        const auto store = file.open(ledgerKey(), familyRequired);

        QCOMPARE(TrainingMigrations::migrator().appliedMigrations(store->queue()).size(), 24);
        // The join counts a recovery copy only when its data and signature equal those of its
        // ledger row, so a missing or differing copy shows up as too low a number. The last query
        // relies on knowledgePass holding the single row L1.
        const auto [events, outbox, copies, lessonSeconds] = store->queue().read([](Database &database) {
            return std::tuple(WalletLedger::events(database),
                              database.fetchScalar<qint64>("SELECT count(*) FROM rewardOutbox"),
                              database.fetchScalar<qint64>(
                                  "SELECT count(*) FROM walletRecoveryCopy c JOIN rewardEvent e USING (id) "
                                  "WHERE c.data = e.data AND c.signature = e.signature AND length(c.signature) = 32"),
                              database.fetchScalar<std::optional<qint64>>("SELECT seconds FROM knowledgePass"));
        });
        // Comes before the loop because a shorter ledger would make at(i) run past its end.
        QCOMPARE(events.size(), expected.size());
        const RewardRules defaults;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(events.at(i).id, expected.at(i).id);
            QCOMPARE(events.at(i).kind, expected.at(i).kind);
            QCOMPARE(events.at(i).stars, expected.at(i).stars);
            QCOMPARE(events.at(i).date, expected.at(i).date);
            // The stored day must be the one the default rules derive from the date, since it
            // decides which day's caps an award counts against.
            QCOMPARE(events.at(i).day, defaults.familyDay(expected.at(i).date));
        }
        QCOMPARE(outbox, qint64(expected.size()));
        QCOMPARE(copies, qint64(expected.size()));
        // The seconds column was added after this lesson was stored, so the old row has no value
        // there.
        QVERIFY(!lessonSeconds);
    }

    // An empty movedKind means that no room may arrive in boardRoom. That holds for a closed room
    // and for an old table without a row, which an empty `stored` stands for.
    void legacyBoardTableMoves_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("movedKind");
        QTest::newRow("older layout") << storedRoom(BoardGameKind::junqi, true) << "junqi";
        QTest::newRow("gomoku") << storedRoom(BoardGameKind::gomoku) << "gomoku";
        QTest::newRow("xiangqi") << storedRoom(BoardGameKind::xiangqi) << "xiangqi";
        QTest::newRow("closed") << storedRoom(BoardGameKind::junqi, true, true) << QString();
        QTest::newRow("empty old table") << QByteArray() << QString();
    }

    // A store as the last version left it: the outbox in a table with rowids.
    void rowidOutboxIsKeyedByIdWithItsRows()
    {
        TrainingFile file;
        const auto award = [](TrainingStore &store, const QString &id) {
            return store.write([&id](Database &database) {
                return WalletLedger::grantLearningReward(id, WalletEvent::Kind::typing, 3, at("2024-03-10T12:00:00Z"),
                                                         std::nullopt, database);
            });
        };
        // The temporary store closes at the end of this statement, before the plain connection
        // below rebuilds the table.
        QCOMPARE(award(*file.openAsChildStore(), QStringLiteral("typing_round:A")), 3);
        {
            Database database(file.path());
            // Copies the rows aside, creates the table again without WITHOUT ROWID and refills it,
            // adding one more entry. Deleting the migration's name makes the next opening convert
            // the table again.
            database.executeScript(QStringLiteral(
                "CREATE TABLE o AS SELECT * FROM rewardOutbox; DROP TABLE rewardOutbox;\n"
                "CREATE TABLE rewardOutbox (id TEXT PRIMARY KEY); INSERT INTO rewardOutbox SELECT * FROM o;\n"
                "INSERT INTO rewardOutbox VALUES ('gift_order:B'); DROP TABLE o;\n"
                "DELETE FROM kivora_migrations WHERE name='wallet-keyed-outbox';"));
        }
        // Turns both tables into lines of text for comparison: blobs as hex, NULL as an empty
        // string. Sorting by table label and id keeps the result independent of how the rows are
        // stored, which is the very thing the migration changes.
        const auto stored = [&file] {
            Database database(file.path());
            QStringList rows;
            for (const Row &row : database.fetchAll(QStringLiteral(
                     "SELECT 'outbox', id, NULL, NULL FROM rewardOutbox UNION ALL "
                     "SELECT 'copy', id, hex(data), hex(signature) FROM walletRecoveryCopy ORDER BY 1, 2")))
                rows.append(row.text(0) + u' ' + row.text(1) + u' ' + row.get<std::optional<QString>>(2).value_or(QString())
                            + u' ' + row.get<std::optional<QString>>(3).value_or(QString()));
            return rows;
        };
        const QStringList before = stored();
        // The award keeps its recovery copy in its own row.
        QCOMPARE(before.size(), 2);

        const auto store = file.open(ledgerKey(), false, std::nullopt, true,
                                     LedgerBinding{QStringLiteral("training.sqlite"), true});
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(stored(), before);
        // The pattern has no wildcard at its end, so the table's text must finish with WITHOUT
        // ROWID.
        QVERIFY(store->read([](Database &database) {
            return database.fetchScalar<bool>(QStringLiteral(
                "SELECT sql LIKE '%WITHOUT ROWID' FROM sqlite_master WHERE name='rewardOutbox'"));
        }));
        // Each new row still reaches the outbox.
        QCOMPARE(award(*store, QStringLiteral("typing_round:C")), 3);
        QCOMPARE(stored().size(), 3);
        QVERIFY(store->isLocalWalletIntact());
    }

    void legacyBoardTableMoves()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, movedKind);
        TrainingFile file;
        DatabaseQueue queue(file.path());
        // Calls the migration step directly on a database that holds nothing but junqiRoom. The
        // query on boardRoom works for every data row, so the step has to create that table even
        // when there is no room to move.
        const auto [oldTableLeft, rooms] = queue.write([&stored](Database &database) {
            database.execute(
                "CREATE TABLE junqiRoom (slot INTEGER PRIMARY KEY CHECK(slot=1), data BLOB NOT NULL)");
            if (!stored.isEmpty())
                database.execute("INSERT INTO junqiRoom VALUES (1, ?)", {stored});
            migrateLegacyJunqiRoom(database);
            return std::pair(database.fetchScalar<bool>("SELECT count(*) FROM sqlite_master WHERE name='junqiRoom'"),
                             database.fetchAll("SELECT id, kind, data FROM boardRoom"));
        });
        QVERIFY(!oldTableLeft);
        QCOMPARE(int(rooms.size()), movedKind.isEmpty() ? 0 : 1);
        if (movedKind.isEmpty())
            return;
        const JunqiRoom original = JunqiRoom::fromJson(Json::parse(stored));
        // The new table keys rooms by the id in upper case without braces, whatever case the
        // stored JSON used.
        QCOMPARE(rooms.at(0).text("id"), original.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(rooms.at(0).text("kind"), movedKind);
        const JunqiRoom moved = JunqiRoom::fromJson(Json::parse(rooms.at(0).blob("data")));
        // Compares the decoded rooms, not the stored bytes, because the older layout has other
        // members than the one written now.
        QCOMPARE(moved.toJson(), original.toJson());
        QCOMPARE(moved.version, movedKind == "junqi" ? 5 : 1);
    }

    void singleTableDatabaseKeepsItsGameAndArchive()
    {
        TrainingFile file;
        const QByteArray stored = storedRoom(BoardGameKind::junqi, true);
        // Leaves both old tables in place with the two migrations marked as not applied, so the
        // opening that follows has to convert them.
        makeSingleTableDatabase(file, stored);
        const auto store = file.open();
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*store);
        QCOMPARE(rooms.size(), 1);
        QCOMPARE(rooms.first().toJson(), JunqiRoom::fromJson(Json::parse(stored)).toJson());
        const QList<JunqiArchive> archives = BoardRoomStore::boardArchives(*store, BoardGameKind::junqi);
        QCOMPARE(archives.size(), 2);
        // The archives come back with the latest first: g2 was inserted after g1.
        QCOMPARE(archives.first().id, QStringLiteral("g2"));
        QCOMPARE(archives.last().label, QStringLiteral("first"));
        QVERIFY(!tableNames(file.path()).contains(QStringLiteral("junqiRoom")));
    }

    void damagedSingleTableStopsTheMigrationAndLosesNothing()
    {
        TrainingFile file;
        QByteArray damaged = storedRoom(BoardGameKind::junqi, true);
        // Renames a required member, so the text remains valid JSON but no longer decodes as a
        // room.
        damaged.replace("\"closed\"", "\"shut\"");
        makeSingleTableDatabase(file, damaged);
        QVERIFY_THROWS_EXCEPTION(std::exception, file.open());
        // The store cannot be opened here, so the tool counts the rows: one room and two archived
        // games, as before the attempt.
        const ToolRun kept = runTool(QStringLiteral("sqlite3"),
                                     {file.path(), "SELECT count(*) FROM junqiRoom; SELECT count(*) FROM junqiArchive"});
        QCOMPARE(kept.output, QByteArray("1\n2\n"));
        QVERIFY(!tableNames(file.path()).contains(QStringLiteral("boardRoom")));
    }

    void undecodableBoardTableFailsTheMigration_data()
    {
        // The rows fail at different depths: no game, two games where one is expected, a variant
        // the decoder does not know, a missing member, and text that does not parse. The last two
        // are written out in full because legacyRoom would supply the closed member and the final
        // brace.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("no game") << legacyRoom(R"("version":1)");
        QTest::newRow("two games") << legacyRoom(R"("rules":{"go":{"_0":{}},"reversi":{"_0":{}}},"version":1)");
        QTest::newRow("unknown chess variant")
            << legacyRoom(R"("rules":{"chess":{"_0":{"variant":"shogi"}}},"version":1)");
        QTest::newRow("closed missing") << QByteArray(R"({"id":"5A0C7E52-3F1B-4C8E-9D2A-6B7C8D9E0F10","table":{}})");
        QTest::newRow("not JSON") << QByteArray("{");
    }

    void undecodableBoardTableFailsTheMigration()
    {
        QFETCH(QByteArray, stored);
        TrainingFile file;
        DatabaseQueue queue(file.path());
        queue.write([&stored](Database &database) {
            database.execute(
                "CREATE TABLE junqiRoom (slot INTEGER PRIMARY KEY CHECK(slot=1), data BLOB NOT NULL)");
            database.execute("INSERT INTO junqiRoom VALUES (1, ?)", {stored});
        });
        // The old table was committed by the write before this one, so the failing write can undo
        // only its own work.
        QVERIFY_THROWS_EXCEPTION(DecodingError, queue.write([](Database &database) { migrateLegacyJunqiRoom(database); }));
        const QStringList tables = queue.read([](Database &database) {
            QStringList names;
            for (const Row &row : database.fetchAll("SELECT name FROM sqlite_master WHERE type='table'"))
                names.append(row.text(0));
            return names;
        });
        // Only junqiRoom may remain: had the step created boardRoom before it failed, that table
        // must be gone with the rest of the write.
        QCOMPARE(tables, QStringList{QStringLiteral("junqiRoom")});
    }
};

// The include below brings in the moc output. A class with Q_OBJECT defined in a .cpp file needs
// it, or its meta-object is missing at link time.
KIVORA_REGISTER_TEST(TrainingMigrationTest)
#include "TrainingMigrationTest.moc"
