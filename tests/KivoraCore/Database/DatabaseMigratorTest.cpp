/*
 * Checks that registered migrations run once, in order, and leave nothing behind when they fail.
 * Most tests register steps on a DatabaseMigrator, open a DatabaseQueue on a new file, migrate,
 * and then read what the steps left: rows in a table of runs, entries in sqlite_master or a
 * trigger's output. Reopening the same path within a test stands for the next start of a program.
 * What has been applied is therefore remembered in the database, while the list of steps lives in
 * the migrator and must be registered before migrate is called.
 */
#include "KivoraCore/Database/DatabaseMigrator.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "tests/KivoraCore/Database/DatabaseTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace kivora;
using kivora::test::databaseErrorOf;
using kivora::test::TestFailure;

namespace {

// A migration that leaves a trace of when it ran.
DatabaseMigrator::Migration logging(const QString &name)
{
    // The name is captured by copy because the migrator calls the lambda long after this function
    // has returned. Any of these migrations may be the first to run, hence IF NOT EXISTS. A
    // migration run twice would show up as a repeated name.
    return [name](Database &database) {
        database.execute("CREATE TABLE IF NOT EXISTS runs (name TEXT NOT NULL)");
        database.execute("INSERT INTO runs (name) VALUES (?)", {name});
    };
}

// Nothing deletes from the table, so rowid order is the order in which the migrations ran. At
// least one logging migration must have been committed, or the table does not exist and the query
// fails.
QStringList runs(DatabaseQueue &queue)
{
    return queue.read([](Database &database) {
        QStringList names;
        for (const Row &row : database.fetchAll("SELECT name FROM runs ORDER BY rowid"))
            names.append(row.text("name"));
        return names;
    });
}

bool hasTable(DatabaseQueue &queue, const QString &name)
{
    return queue.read([&name](Database &database) {
        return database.fetchScalar<bool>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {name});
    });
}

// Like a keyed signature: a digest of the bytes of a blob or of the UTF-8 of a text, an
// empty blob for anything else.
SqlValue digest(const std::vector<SqlValue> &arguments)
{
    const SqlValue &value = arguments.at(0);
    if (value.type() == SqlValue::Type::Blob)
        return QCryptographicHash::hash(value.toBlob(), QCryptographicHash::Sha256);
    if (value.type() == SqlValue::Type::Text)
        return QCryptographicHash::hash(value.toText().toUtf8(), QCryptographicHash::Sha256);
    // This has to reach SQLite as a blob of length 0 and not as NULL;
    // deterministicFunctionRunsInATrigger checks the difference.
    return QByteArray();
}

// The trigger body has a semicolon of its own, so the script cannot be cut into statements at each
// semicolon. The data column has BLOB affinity, which converts nothing: a text stays a text and a
// number stays a number, so the argument type seen by digest is the one inserted.
const QString signedEventsMigration = QStringLiteral(
    "CREATE TABLE event (id TEXT PRIMARY KEY, data BLOB NOT NULL);\n"
    "ALTER TABLE event ADD COLUMN signature BLOB;\n"
    "CREATE TRIGGER signEvent AFTER INSERT ON event BEGIN\n"
    "    UPDATE event SET signature=digest(NEW.data) WHERE id=NEW.id;\n"
    "END;");

} // namespace

class DatabaseMigratorTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_directory;

    int m_serial = 0;

    // The path changes just when init raises the serial number, so two queues opened in one test
    // function use the same file.
    QString databasePath() const { return m_directory.filePath(QStringLiteral("%1.sqlite").arg(m_serial)); }

private slots:
    // A new file for each test function and data row.
    void init() { ++m_serial; }

    void migrationsRunOnceInOrderAcrossReopening()
    {
        DatabaseMigrator migrator;
        for (const QString name : {"first", "second", "third"})
            migrator.registerMigration(name, logging(name));
        {
            // The inner scope destroys this queue, so that the one below opens the file anew.
            DatabaseQueue queue(databasePath());
            QVERIFY(!migrator.hasCompletedMigrations(queue));
            QVERIFY(migrator.appliedMigrations(queue).isEmpty());
            migrator.migrate(queue);
            // The second call finds all three applied and must add no rows to the table of runs.
            migrator.migrate(queue);
            QCOMPARE(runs(queue), (QStringList{"first", "second", "third"}));
            QVERIFY(migrator.hasCompletedMigrations(queue));
        }
        // Registered after the others were applied: hasCompletedMigrations turns false again, and
        // migrate runs this one alone.
        migrator.registerMigration("fourth", logging("fourth"));
        DatabaseQueue queue(databasePath());
        QVERIFY(!migrator.hasCompletedMigrations(queue));
        migrator.migrate(queue);
        QCOMPARE(runs(queue), (QStringList{"first", "second", "third", "fourth"}));
        QCOMPARE(migrator.appliedMigrations(queue), (QStringList{"first", "second", "third", "fourth"}));
        QVERIFY(migrator.hasCompletedMigrations(queue));
    }

    void failingMigrationIsRolledBackAndRetriedAtTheNextOpening()
    {
        bool fixed = false;
        DatabaseMigrator migrator;
        migrator.registerMigration("first", logging("first"));
        // Captured by reference, so that setting the flag below repairs the migration already
        // registered.
        migrator.registerMigration("second", [&fixed](Database &database) {
            // The row and the table are written before the throw, which gives the rollback
            // something to undo.
            logging("second")(database);
            database.execute("CREATE TABLE second (a)");
            if (!fixed)
                throw TestFailure("second is broken");
        });
        migrator.registerMigration("third", logging("third"));
        {
            DatabaseQueue queue(databasePath());
            QVERIFY_THROWS_EXCEPTION(TestFailure, migrator.migrate(queue));
            // The migration before the failing one stays applied, so they do not share one
            // transaction; the one after it was not started.
            QCOMPARE(migrator.appliedMigrations(queue), QStringList{"first"});
            QCOMPARE(runs(queue), QStringList{"first"});
            QVERIFY(!hasTable(queue, "second"));
        }
        fixed = true;
        DatabaseQueue queue(databasePath());
        migrator.migrate(queue);
        QCOMPARE(runs(queue), (QStringList{"first", "second", "third"}));
        QVERIFY(hasTable(queue, "second"));
    }

    void failingSqlMigrationLeavesNoneOfItsStatements()
    {
        DatabaseMigrator migrator;
        // The third statement fails because table a exists by then. Tables a and b were both
        // created before that, and both must be gone afterwards.
        migrator.registerMigration("tables", QStringLiteral("CREATE TABLE a (x);\nCREATE TABLE b (y);\nCREATE TABLE a (z);"));
        DatabaseQueue queue(databasePath());
        const auto error = databaseErrorOf([&] { migrator.migrate(queue); });
        QVERIFY(error);
        QVERIFY2(error->message().contains("table a already exists"), qPrintable(error->message()));
        QVERIFY(!hasTable(queue, "a"));
        QVERIFY(!hasTable(queue, "b"));
        QVERIFY(migrator.appliedMigrations(queue).isEmpty());
    }

    void schemaKeepsTheMigrationTextsAsWritten()
    {
        // sqlite_master keeps the statement without its final semicolon but with its inner line
        // break and spaces, so a migrator that reformatted the script would be noticed here.
        const QString createTable = QStringLiteral(
            "CREATE TABLE rounds (id TEXT PRIMARY KEY, level INTEGER NOT NULL,\n"
            "    completedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)");
        const QString createIndex = QStringLiteral("CREATE INDEX roundLevel ON rounds(level)");
        DatabaseMigrator migrator;
        migrator.registerMigration("rounds", createTable + ";\n" + createIndex + ";");
        DatabaseQueue queue(databasePath());
        migrator.migrate(queue);
        const std::vector<Row> schema = queue.read([](Database &database) {
            return database.fetchAll("SELECT name, sql FROM sqlite_master WHERE name IN ('rounds', 'roundLevel') ORDER BY name");
        });
        QCOMPARE(schema.size(), std::size_t(2));
        // By character code "roundLevel" sorts before "rounds", as 'L' is 76 and 's' is 115, so
        // the index comes first.
        QCOMPARE(schema[0].text("sql"), createIndex);
        QCOMPARE(schema[1].text("sql"), createTable);
    }

    void deterministicFunctionRunsInATrigger()
    {
        DatabaseConfiguration configuration;
        configuration.prepareConnection = [](Database &database) {
            database.createFunction("digest", 1, Deterministic::Yes, digest);
        };
        DatabaseMigrator migrator;
        migrator.registerMigration("signed-events", signedEventsMigration);
        const QByteArray sha256OfAbc = QCryptographicHash::hash("abc", QCryptographicHash::Sha256);
        for (const QString id : {"blob", "text"}) {
            // A fresh connection each time: the function must be registered on every one.
            DatabaseQueue queue(databasePath(), configuration);
            migrator.migrate(queue);
            queue.write([&id](Database &database) {
                // The UTF-8 bytes of the text are the same three bytes as the blob, so both rows
                // must get the same signature. The migration is applied in the first round and
                // found applied in the second.
                const SqlValue data = id == "blob" ? SqlValue(QByteArray("abc")) : SqlValue("abc");
                database.execute("INSERT INTO event (id, data) VALUES (?, ?)", {id, data});
            });
            const QByteArray signature = queue.read([&id](Database &database) {
                return database.fetchScalar<QByteArray>("SELECT signature FROM event WHERE id = ?", {id});
            });
            QCOMPARE(signature, sha256OfAbc);
        }
        DatabaseQueue queue(databasePath(), configuration);
        queue.write([](Database &database) { database.execute("INSERT INTO event (id, data) VALUES ('number', 5)"); });
        const Row row = queue.read([](Database &database) {
            // An empty blob has length 0, whereas NULL would have type "null" and no length.
            return database.fetchOne("SELECT typeof(signature) AS type, length(signature) AS length FROM event WHERE id = 'number'").value();
        });
        QCOMPARE(row.text("type"), QStringLiteral("blob"));
        QCOMPARE(row.integer("length"), 0);
    }

    void aNameRegisteredTwiceIsRefused()
    {
        DatabaseMigrator migrator;
        migrator.registerMigration("once", logging("once"));
        const auto error = databaseErrorOf([&] { migrator.registerMigration("once", logging("again")); });
        QVERIFY(error);
        // The refusal comes from registerMigration itself, before there is any database.
        QCOMPARE(error->resultCode(), SQLITE_MISUSE);
    }
};

KIVORA_REGISTER_TEST(DatabaseMigratorTest)
#include "DatabaseMigratorTest.moc"
