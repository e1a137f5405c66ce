/*
 * Exercises a DatabaseQueue from the calling thread, from several threads at once, through futures
 * and from coroutines. Blocks passed to read, write, asyncRead and asyncWrite each run in a
 * transaction; the tests check that a failing block leaves nothing behind, that its exception
 * arrives with its own type, and that reads cannot write. Most tests start with openQueue, which
 * creates the tables items and counter in a new file, and end by counting items to see which
 * writes stayed. The two coroutine helpers return their findings in a report, and the test
 * functions do the comparing.
 */
#include "KivoraCore/Database/DatabaseQueue.h"
#include "tests/KivoraCore/Database/DatabaseTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QCoroTask>

#include <sqlite3.h>

#include <thread>

using namespace kivora;
using kivora::test::databaseErrorOf;
using kivora::test::TestFailure;

using QueueUse = std::function<void(DatabaseQueue &)>;
// Lets a QueueUse pass through QMetaType, which carries the values of test data columns from
// addColumn to QFETCH.
Q_DECLARE_METATYPE(QueueUse)

namespace {

// What a coroutine saw, handed back for checking outside it: QCOMPARE and QVERIFY leave the
// function with a plain return when they fail, which a coroutine body may not contain.
struct CoroutineReport {
    qint64 value = 0;
    QThread *workThread = nullptr;
    QThread *resumeThread = nullptr;
    QString failure;
};

// Awaits a read whose block waits at `gate`, so that the coroutine is really suspended.
QCoro::Task<CoroutineReport> awaitRead(DatabaseQueue *queue, QSemaphore *gate)
{
    // The report lives in the coroutine frame, which persists while the coroutine is suspended, so
    // the block on the worker thread may write to it by reference. The queue and the gate are mere
    // pointers and must outlive the task.
    CoroutineReport report;
    report.value = co_await queue->asyncRead([gate, &report](Database &database) {
        gate->acquire();
        report.workThread = QThread::currentThread();
        return database.fetchScalar<qint64>("SELECT count(*) FROM items");
    });
    // Taken after the co_await, so it names the thread that resumed the coroutine, not the one
    // that ran the block.
    report.resumeThread = QThread::currentThread();
    co_return report;
}

QCoro::Task<CoroutineReport> awaitFailingWrite(DatabaseQueue *queue)
{
    CoroutineReport report;
    // Each way out leaves a different text in the report, so the test can tell a missing exception
    // from one that lost its type on the way.
    try {
        co_await queue->asyncWrite([](Database &database) {
            database.execute("INSERT INTO items (name) VALUES ('lost')");
            throw TestFailure("refused by the block");
        });
        report.failure = "nothing thrown";
    } catch (const TestFailure &failure) {
        report.failure = QString::fromUtf8(failure.what());
    } catch (...) {
        report.failure = "another exception type";
    }
    // Placed after the handlers so that the thread is recorded with or without an exception.
    report.resumeThread = QThread::currentThread();
    co_return report;
}

} // namespace

class DatabaseQueueTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_directory;

    int m_serial = 0;

    QString databasePath() const { return m_directory.filePath(QStringLiteral("%1.sqlite").arg(m_serial)); }

    // Opens the current file and adds the tables the tests share; counter holds a single row, 0. A
    // second call in the same test function would fail at CREATE TABLE, since the path stays the
    // same until the next init.
    std::unique_ptr<DatabaseQueue> openQueue(DatabaseConfiguration configuration = {})
    {
        auto queue = std::make_unique<DatabaseQueue>(databasePath(), std::move(configuration));
        queue->write([](Database &database) {
            database.executeScript("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL);\n"
                                   "CREATE TABLE counter (value INTEGER NOT NULL);\n"
                                   "INSERT INTO counter VALUES (0);");
        });
        return queue;
    }

    // Runs a read of its own, so it must not be called from inside a block of the same queue.
    static qint64 itemCount(DatabaseQueue &queue)
    {
        return queue.read([](Database &database) { return database.fetchScalar<qint64>("SELECT count(*) FROM items"); });
    }

private slots:
    // A new file for each test function and data row.
    void init() { ++m_serial; }

    void openingCreatesAPreparedConnection()
    {
        QVERIFY(!QFile::exists(databasePath()));
        QStringList preparedBefore;
        DatabaseConfiguration configuration;
        // The hook queries the database while it is still empty, which shows that it runs before
        // the queue hands the connection to any other block. It runs during construction, so
        // preparedBefore is already set when the constructor returns.
        configuration.prepareConnection = [&preparedBefore](Database &database) {
            preparedBefore = database.fetchAll("SELECT name FROM sqlite_master").empty() ? QStringList{"empty"}
                                                                                       : QStringList{"used"};
            database.createFunction("answer", 0, Deterministic::Yes,
                                    [](const std::vector<SqlValue> &) { return SqlValue(42); });
        };
        DatabaseQueue queue(databasePath(), configuration);
        QVERIFY(QFile::exists(databasePath()));
        QCOMPARE(preparedBefore, QStringList{"empty"});
        // One row gathers three facts about the connection: the function from the hook can be
        // called, foreign keys are on, which SQLite sets per connection, and the journal is a
        // write-ahead log.
        const Row settings = queue.read([](Database &database) {
            return database.fetchOne("SELECT answer() AS answer, (SELECT foreign_keys FROM pragma_foreign_keys) AS fk, "
                                     "(SELECT journal_mode FROM pragma_journal_mode) AS journal").value();
        });
        QCOMPARE(settings.integer("answer"), 42);
        QCOMPARE(settings.integer("fk"), 1);
        QCOMPARE(settings.text("journal"), QStringLiteral("wal"));
    }

    void openingFailuresAreClear()
    {
        QFile notADatabase(databasePath());
        QVERIFY(notADatabase.open(QIODevice::WriteOnly));
        // SQLite expects its own header at the start of a file; 4096 times 'x' is not empty, so it
        // is not taken for a new database either.
        notADatabase.write(QByteArray(4096, 'x'));
        notADatabase.close();
        // Building the queue is enough to raise the error, with no read or write needed.
        const auto error = databaseErrorOf([&] { DatabaseQueue queue(databasePath()); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_NOTADB);

        DatabaseConfiguration failing;
        failing.prepareConnection = [](Database &) { throw TestFailure("no key"); };
        // The path differs because databasePath() now names the damaged file, which could fail for
        // its own reason. The hook's exception must come out of the constructor with its type
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(TestFailure, DatabaseQueue(m_directory.filePath("other.sqlite"), failing));
    }

    void foreignKeysAreEnforced()
    {
        auto queue = openQueue();
        queue->write([](Database &database) {
            database.executeScript("CREATE TABLE parent (id TEXT PRIMARY KEY);\n"
                                   "CREATE TABLE child (parentID TEXT NOT NULL REFERENCES parent(id));");
        });
        const auto error = databaseErrorOf([&] {
            queue->write([](Database &database) { database.execute("INSERT INTO child VALUES (?)", {"none"}); });
        });
        QVERIFY(error);
        // The plain result code is the same for all constraints; the extended one tells a foreign
        // key from, say, a duplicate key.
        QCOMPARE(error->extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }

    void writeIsRolledBackWhenTheBlockThrows()
    {
        auto queue = openQueue();
        // Two failures follow: an exception that has nothing to do with SQLite, then a statement
        // that SQLite refuses after a first one succeeded. Neither may leave a row or a changed
        // counter.
        QVERIFY_THROWS_EXCEPTION(TestFailure, queue->write([](Database &database) {
            database.execute("INSERT INTO items (name) VALUES ('first')");
            database.execute("UPDATE counter SET value = 5");
            throw TestFailure("stop");
        }));
        const auto error = databaseErrorOf([&] {
            queue->write([](Database &database) {
                database.execute("INSERT INTO items (id, name) VALUES (1, 'first')");
                database.execute("INSERT INTO items (id, name) VALUES (1, 'same id')");
            });
        });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_CONSTRAINT);
        QCOMPARE(itemCount(*queue), 0);
        QCOMPARE(queue->read([](Database &database) { return database.fetchScalar<qint64>("SELECT value FROM counter"); }), 0);

        const qint64 id = queue->write([](Database &database) {
            database.execute("INSERT INTO items (name) VALUES ('kept')");
            return database.lastInsertRowId();
        });
        // Without AUTOINCREMENT, SQLite gives a new row the highest id plus one, and 1 in an empty
        // table. A row left over from the failed blocks would have made this 2.
        QCOMPARE(id, 1);
        QCOMPARE(itemCount(*queue), 1);
    }

    void readRefusesWrites_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("script");
        QTest::newRow("insert") << "INSERT INTO items (name) VALUES ('x')" << false;
        QTest::newRow("update") << "UPDATE counter SET value = 9" << false;
        QTest::newRow("create table") << "CREATE TABLE more (a)" << false;
        // The SELECT may run; the refusal has to come at the second statement, so looking at the
        // start of a script is not enough.
        QTest::newRow("script") << "SELECT 1; DELETE FROM counter;" << true;
        QTest::newRow("script creating a table") << "CREATE TABLE more (a);" << true;
    }

    void readRefusesWrites()
    {
        QFETCH(QString, sql);
        QFETCH(bool, script);
        auto queue = openQueue();
        const auto error = databaseErrorOf([&] {
            queue->read([&](Database &database) { script ? database.executeScript(sql) : database.execute(sql); });
        });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_READONLY);
        QCOMPARE(itemCount(*queue), 0);
        // A write straight after the refused read must work: the ban on writing ends with the read
        // block, even if that block failed.
        queue->write([](Database &database) {
            QCOMPARE(database.fetchScalar<qint64>("SELECT count(*) FROM sqlite_master WHERE name = 'more'"), 0);
            QCOMPARE(database.fetchScalar<qint64>("SELECT value FROM counter"), 0);
            database.execute("INSERT INTO items (name) VALUES ('after the read')");
        });
        QCOMPARE(itemCount(*queue), 1);
    }

    // The connection keeps the statement of a write for its next run; a read still refuses it.
    void readRefusesAWriteThatRanBefore()
    {
        auto queue = openQueue();
        const QString insert = QStringLiteral("INSERT INTO items (name) VALUES ('x')");
        queue->write([&](Database &database) { database.execute(insert); });
        const auto error = databaseErrorOf([&] { queue->read([&](Database &database) { database.execute(insert); }); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_READONLY);
        // The one row is from the first run, made in the write.
        QCOMPARE(itemCount(*queue), 1);
    }

    void writersOnManyThreadsAreSerialised()
    {
        auto queue = openQueue();
        constexpr int threadCount = 6;
        constexpr int writesPerThread = 40;
        // Each write reads the counter and writes it back increased: interleaved writers would lose updates.
        const auto increment = [](Database &database) {
            const qint64 value = database.fetchScalar<qint64>("SELECT value FROM counter");
            database.execute("UPDATE counter SET value = ?", {value + 1});
            database.execute("INSERT INTO items (name) VALUES (?)", {QString::number(value)});
        };
        std::vector<QFuture<void>> futures;
        std::vector<std::thread> threads;
        std::atomic<int> failures = 0;
        for (int thread = 0; thread < threadCount; ++thread) {
            // The lambdas hold references to the queue, to increment and to failures, so the
            // threads must be joined before this function ends.
            threads.emplace_back([&] {
                for (int write = 0; write < writesPerThread; ++write) {
                    // An exception that left a std::thread would end the whole program, so it is
                    // counted and checked after the join.
                    try {
                        queue->write(increment);
                    } catch (...) {
                        ++failures;
                    }
                }
            });
            futures.push_back(queue->asyncWrite(increment));
        }
        for (std::thread &thread : threads)
            thread.join();
        for (QFuture<void> &future : futures)
            future.waitForFinished();
        // Each of the 6 threads writes 40 times and is matched by one asynchronous write: 6 * 41 =
        // 246.
        const qint64 expected = threadCount * (writesPerThread + 1);
        QCOMPARE(failures.load(), 0);
        QCOMPARE(queue->read([](Database &database) { return database.fetchScalar<qint64>("SELECT value FROM counter"); }),
                 expected);
        // The runs must have read 0 to 245, each value once. Two writers that read the same value
        // would store the same name and lower this count.
        QCOMPARE(queue->read([](Database &database) {
                     return database.fetchScalar<qint64>("SELECT count(DISTINCT name) FROM items");
                 }),
                 expected);
    }

    void usingTheQueueInsideItsOwnBlockIsRefused_data()
    {
        QTest::addColumn<QueueUse>("nestedUse");
        QTest::newRow("read") << QueueUse([](DatabaseQueue &queue) { queue.read([](Database &) {}); });
        QTest::newRow("write") << QueueUse([](DatabaseQueue &queue) { queue.write([](Database &) {}); });
        // The future is dropped, so an error stored in it would go unseen; the refusal has to be
        // thrown by the asyncRead call itself. The same holds for asyncWrite below.
        QTest::newRow("async read") << QueueUse([](DatabaseQueue &queue) { queue.asyncRead([](Database &) {}); });
        QTest::newRow("async write") << QueueUse([](DatabaseQueue &queue) { queue.asyncWrite([](Database &) {}); });
    }

    void usingTheQueueInsideItsOwnBlockIsRefused()
    {
        QFETCH(QueueUse, nestedUse);
        auto queue = openQueue();
        // The insert comes before the nested use, so the final count also shows that the outer
        // transaction was rolled back. The lambda serves both the calling thread and the worker.
        const auto nestedInWrite = [&](Database &database) {
            database.execute("INSERT INTO items (name) VALUES ('outer')");
            nestedUse(*queue);
        };
        const auto syncError = databaseErrorOf([&] { queue->write(nestedInWrite); });
        QVERIFY(syncError);
        QCOMPARE(syncError->resultCode(), SQLITE_MISUSE);
        const auto readError = databaseErrorOf([&] { queue->read([&](Database &) { nestedUse(*queue); }); });
        QVERIFY(readError);
        QCOMPARE(readError->resultCode(), SQLITE_MISUSE);
        // On the worker thread too.
        const auto asyncError = databaseErrorOf([&] { queue->asyncWrite(nestedInWrite).waitForFinished(); });
        QVERIFY(asyncError);
        QCOMPARE(asyncError->resultCode(), SQLITE_MISUSE);
        QCOMPARE(itemCount(*queue), 0);
    }

    void blockMayNotEndItsTransaction()
    {
        auto queue = openQueue();
        const auto error = databaseErrorOf([&] {
            queue->write([](Database &database) { database.executeScript("INSERT INTO items (name) VALUES ('x'); COMMIT;"); });
        });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_MISUSE);
        // After the refusal the queue must still be able to begin and commit a transaction. The
        // test does not ask what became of 'x'.
        queue->write([](Database &database) { database.execute("INSERT INTO items (name) VALUES ('y')"); });
    }

    void asyncBlocksDeliverResultsAndOriginalExceptions()
    {
        auto queue = openQueue();
        QThread *workThread = nullptr;
        QFuture<qint64> inserted = queue->asyncWrite([&workThread](Database &database) {
            workThread = QThread::currentThread();
            database.execute("INSERT INTO items (name) VALUES ('async')");
            return database.lastInsertRowId();
        });
        // result() waits for the block, so workThread has been written by the time the next line
        // reads it.
        QCOMPARE(inserted.result(), 1);
        QVERIFY(workThread && workThread != QThread::currentThread());

        // The return type must be spelled out: the body does nothing but throw at its end, so it
        // would be deduced as void and the future would not be a QFuture<QString>.
        QFuture<QString> failing = queue->asyncWrite([](Database &database) -> QString {
            database.execute("INSERT INTO items (name) VALUES ('rolled back')");
            throw TestFailure("async failure");
        });
        QVERIFY_THROWS_EXCEPTION(TestFailure, failing.result());
        QFuture<void> failingVoid = queue->asyncRead([](Database &database) { database.execute("DELETE FROM items"); });
        // A QFuture<void> has no result to fetch; waitForFinished rethrows the stored exception
        // instead.
        const auto error = databaseErrorOf([&] { failingVoid.waitForFinished(); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_READONLY);
        QCOMPARE(itemCount(*queue), 1);
    }

    void coroutineResumesOnTheMainThread()
    {
        auto queue = openQueue();
        queue->write([](Database &database) { database.execute("INSERT INTO items (name) VALUES ('one')"); });
        QSemaphore gate;
        QCoro::Task<CoroutineReport> task = awaitRead(queue.get(), &gate);
        // The semaphore starts at 0, so the block is held at the gate and the task cannot have
        // finished. Without the gate a fast read might be done already, and nothing would be shown
        // about resuming.
        QVERIFY(!task.isReady());
        gate.release();
        // waitFor runs an event loop on the main thread until the task ends, so events posted to
        // that thread are still delivered while the test waits.
        const CoroutineReport report = QCoro::waitFor(task);
        QCOMPARE(report.value, 1);
        QVERIFY(report.workThread && report.workThread != QCoreApplication::instance()->thread());
        QCOMPARE(report.resumeThread, QCoreApplication::instance()->thread());
    }

    // What a failed transaction found is kept by a transaction of its own after the rollback;
    // a transaction that commits keeps its own writes and runs no such record.
    void recordAfterRollbackRunsOnlyWhenTheTransactionFails_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("write that fails") << false << true << QStringList{"recorded"};
        // The record may write although the transaction that asked for it was a read.
        QTest::newRow("read that fails") << true << true << QStringList{"recorded"};
        QTest::newRow("write that commits") << false << false << QStringList{"written"};
        QTest::newRow("read that commits") << true << false << QStringList();
    }

    void recordAfterRollbackRunsOnlyWhenTheTransactionFails()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, fails);
        QFETCH(QStringList, items);
        auto queue = openQueue();
        const auto block = [readOnly, fails](Database &database) {
            if (!readOnly)
                database.execute("INSERT INTO items (name) VALUES ('written')");
            // Asked for before the throw, since nothing after it would run. In the rows that
            // commit, the request is dropped along with its insert.
            database.afterRollback(
                [](Database &database) { database.execute("INSERT INTO items (name) VALUES ('recorded')"); });
            if (fails)
                throw TestFailure("found damage");
        };
        if (fails && readOnly)
            QVERIFY_THROWS_EXCEPTION(TestFailure, queue->read(block));
        else if (fails)
            QVERIFY_THROWS_EXCEPTION(TestFailure, queue->write(block));
        else if (readOnly)
            queue->read(block);
        else
            queue->write(block);
        const QStringList stored = queue->read([](Database &database) {
            QStringList names;
            for (const Row &row : database.fetchAll("SELECT name FROM items ORDER BY id"))
                names << row.text(0);
            return names;
        });
        QCOMPARE(stored, items);
        // The record ran once: the next transaction that fails runs only its own.
        QVERIFY_THROWS_EXCEPTION(TestFailure, queue->write([](Database &) { throw TestFailure("nothing recorded"); }));
        // If the write above that fails had run an old record again, there would be one row more,
        // such as 2 in place of 1.
        QCOMPARE(itemCount(*queue), items.size());
    }

    // With a size for the worker's checkpoints, the log is copied into the database once it
    // passes that size, by the worker, long before SQLite's automatic checkpoint would.
    void logIsCheckpointedOnTheWorkerPastItsSize_data()
    {
        QTest::addColumn<int>("workerPages");
        QTest::addColumn<bool>("copied");
        // The worker's checkpoints start when the log grows beyond 20 pages; the 0 in the next row
        // leaves them out, and some 200 pages stay well short of SQLite's automatic checkpoint at
        // 1,000.
        QTest::newRow("worker checkpoints past 20 pages") << 20 << true;
        QTest::newRow("automatic checkpoint at 1,000 pages") << 0 << false;
    }

    void logIsCheckpointedOnTheWorkerPastItsSize()
    {
        QFETCH(int, workerPages);
        QFETCH(bool, copied);
        DatabaseConfiguration configuration;
        configuration.backgroundCheckpointPages = workerPages;
        auto queue = openQueue(configuration);
        // In write-ahead mode, commits go to the log and the database file grows when a checkpoint
        // copies them over, so its size shows whether one took place.
        const qint64 emptySize = QFileInfo(databasePath()).size();
        const QString name(3000, u'x');
        // Some 200 pages of log, each commit its own.
        for (int index = 0; index < 100; ++index)
            queue->write([&name](Database &database) { database.execute("INSERT INTO items (name) VALUES (?)", {name}); });
        // The worker runs its blocks in turn: the checkpoint asked for is done after this one.
        queue->asyncRead([](Database &) { return 0; }).waitForFinished();
        queue->asyncRead([](Database &) { return 0; }).waitForFinished();
        // The 100 names alone take 300000 bytes. A new QFileInfo is made because an existing one
        // may keep the size it read earlier.
        QCOMPARE(QFileInfo(databasePath()).size() > emptySize + 100 * 3000, copied);
        // Reads see the rows in the log as well, so the count is 100 whether or not they were
        // copied.
        QCOMPARE(itemCount(*queue), 100);
    }

    void coroutineReceivesTheOriginalException()
    {
        auto queue = openQueue();
        const CoroutineReport report = QCoro::waitFor(awaitFailingWrite(queue.get()));
        // This text is set just in the handler for TestFailure, so it proves both the type and the
        // message of the exception.
        QCOMPARE(report.failure, QStringLiteral("refused by the block"));
        QCOMPARE(report.resumeThread, QCoreApplication::instance()->thread());
        // The insert made before the throw was rolled back, as in a synchronous write.
        QCOMPARE(itemCount(*queue), 0);
    }
};

KIVORA_REGISTER_TEST(DatabaseQueueTest)
#include "DatabaseQueueTest.moc"
