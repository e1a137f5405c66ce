/*
 * Checks how a data folder is copied into a snapshot and how that copy is verified later, with
 * real files and SQLite databases in a temporary directory. A test fills the data folder, walk
 * copies it and returns the manifest, and the test compares the manifest with the disk or hands it
 * to verifyStaged. Databases are written through the SQLite library but read back with the sqlite3
 * program, and digests are compared with sha256sum, so both commands have to be installed. Refused
 * content is compared by its text, while file and database errors are expected as exceptions.
 */
#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

using namespace kivora;
using kivora::test::pairingFailureOf;

namespace {

// Opens its own connection for each call and closes it before returning, so no lock of this helper
// is left when walk begins. SQLite creates a missing database file but not its folder.
void runSnapshotSql(const QString &database, const QString &sql)
{
    sqlite3 *connection = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(database).constData(), &connection), SQLITE_OK);
    char *error = nullptr;
    const int result = sqlite3_exec(connection, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases the buffer that SQLite allocated for the message.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(connection);
    QVERIFY2(result == SQLITE_OK, qPrintable(message));
}

// A separate process sees only what is on disk. Rows are printed one per line, so a result of
// "streak" also proves that no other row is left.
QString snapshotQuery(const QString &database, const QString &sql)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {database, sql});
    sqlite.waitForFinished(30'000);
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

void writeSnapshotFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The journal mode is stored in the database file, so later connections use WAL as well. The
// 'clock' row is the one that a snapshot drops, and 'streak' is there to show that its neighbour
// survives.
void makeRewardDatabase(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    runSnapshotSql(path, "PRAGMA journal_mode=WAL; CREATE TABLE rewardState(key TEXT PRIMARY KEY, data BLOB NOT NULL);"
                         "INSERT INTO rewardState VALUES('clock', x'01'), ('streak', x'02');");
}

MigrationSnapshot::Source snapshotSource()
{
    return {QUuid::createUuid(), QStringLiteral("旧电脑"), 1, std::nullopt, std::nullopt, std::nullopt};
}

// Neither folder exists at first, and walk has to create the snapshot's parents itself. The
// snapshot lies beside the data folder, not in it, so the walk never meets its own output.
struct SnapshotFolders {
    QTemporaryDir root;
    QString data = root.filePath("Kivora");
    QString snapshot = root.filePath("Kivora-Migration/snapshot");
};

class MigrationSnapshotTest : public QObject {
    Q_OBJECT

private slots:
    void walkCopiesByTheRules()
    {
        SnapshotFolders folders;
        makeRewardDatabase(folders.data + "/T.sqlite");
        // Side files of real databases, like this one and the journal below, must not be listed.
        writeSnapshotFile(folders.data + "/T.sqlite-shm", {});
        makeRewardDatabase(folders.data + "/LocalAI/Y.sqlite");
        writeSnapshotFile(folders.data + "/LocalAI/Y.sqlite-journal", {});
        // Named like a database but holding plain text in another folder: it is copied as an
        // ordinary file, and so is its -wal neighbour.
        writeSnapshotFile(folders.data + "/Other/X.sqlite", "plain");
        writeSnapshotFile(folders.data + "/Other/X.sqlite-wal", "plain side file");
        // The lock file is left out, yet its folder does not count as empty in the manifest
        // either.
        writeSnapshotFile(folders.data + "/VideoLibrary/library.lock", "");
        writeSnapshotFile(folders.data + "/.hidden", "h");
        QVERIFY(QDir().mkpath(folders.data + "/A/B"));

        MigrationManifest manifest;
        // Catching here puts the message of the exception into the test result.
        try {
            manifest = MigrationSnapshot::walk(folders.data, folders.snapshot, "sealed settings", snapshotSource());
        } catch (const std::exception &failure) {
            QFAIL(failure.what());
        }
        QStringList paths;
        for (const MigrationEntry &entry : manifest.entries)
            paths.append(entry.path);
        // The entries are sorted by path, and the sealed settings passed to walk appear as an
        // entry of their own.
        QCOMPARE(paths, (QStringList{"data/.hidden", "data/LocalAI/Y.sqlite", "data/Other/X.sqlite", "data/Other/X.sqlite-wal",
                                     "data/T.sqlite", "settings"}));
        // Only the innermost folder is listed, since A is implied by A/B.
        QCOMPARE(manifest.emptyDirectories, QStringList{"data/A/B"});
        QCOMPARE(manifest.version, 7);
        // The copy of a training database loses its clock row and nothing else.
        QCOMPARE(snapshotQuery(folders.snapshot + "/data/T.sqlite", "SELECT key FROM rewardState ORDER BY key"), QString("streak"));
        // The source keeps both rows, so the clock row was deleted in the copy alone. The database
        // in LocalAI keeps both even in its copy.
        QCOMPARE(snapshotQuery(folders.data + "/T.sqlite", "SELECT count(*) FROM rewardState"), QString("2"));
        QCOMPARE(snapshotQuery(folders.snapshot + "/data/LocalAI/Y.sqlite", "SELECT count(*) FROM rewardState"), QString("2"));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(folders.snapshot + "/data/A").constData(), &status), 0);
        // Folders in the snapshot are open to their owner only.
        QCOMPARE(status.st_mode & 0777, 0700u);
    }

    void digestsEqualSha256sum()
    {
        SnapshotFolders folders;
        // A file of several megabytes, an empty one and one with a non-ASCII name. The settings
        // entry is checked along with them in the loop.
        writeSnapshotFile(folders.data + "/big.bin", QByteArray(3'500'000, 'q'));
        writeSnapshotFile(folders.data + "/empty", {});
        writeSnapshotFile(folders.data + "/dir/少年.txt", "字");
        const MigrationManifest manifest = MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource());
        for (const MigrationEntry &entry : manifest.entries) {
            QProcess sum;
            sum.start("sha256sum", {folders.snapshot + "/" + entry.path});
            QVERIFY(sum.waitForFinished(30'000));
            // sha256sum prints 64 lowercase hex digits before the file name, the same form that
            // toHex() gives.
            QCOMPARE(entry.digest.toHex(), sum.readAllStandardOutput().left(64));
            QCOMPARE(entry.size, QFileInfo(folders.snapshot + "/" + entry.path).size());
        }
    }

    void missingDataFolderGivesSettingsAlone()
    {
        // The data folder was never created. That is not an error, and the manifest then has just
        // the settings.
        SnapshotFolders folders;
        const MigrationManifest manifest = MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource());
        QCOMPARE(manifest.entries.size(), 1);
        QCOMPARE(manifest.entries.first().path, QString("settings"));
        QVERIFY(manifest.emptyDirectories.isEmpty());
    }

    void linksAndSpecialFilesStopTheWalk_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("sentence");
        // The sentence ends with the path relative to the data folder, without the "data/" that
        // manifest entries have.
        QTest::newRow("link to a folder inside") << true << MigrationSnapshot::symbolicLinkText + "sub/inner";
        QTest::newRow("pipe") << false << MigrationSnapshot::specialFileText + "sub/inner";
    }

    void linksAndSpecialFilesStopTheWalk()
    {
        QFETCH(bool, link);
        QFETCH(QString, sentence);
        SnapshotFolders folders;
        QVERIFY(QDir().mkpath(folders.data + "/sub"));
        const QByteArray inner = QFile::encodeName(folders.data + "/sub/inner");
        // The link points to the folder that contains it, so following it would descend without
        // end. Opening a pipe for reading would block until a writer appears, so both have to be
        // recognised by their type before they are opened.
        if (link)
            QCOMPARE(::symlink(QFile::encodeName(folders.data + "/sub").constData(), inner.constData()), 0);
        else
            QCOMPARE(::mkfifo(inner.constData(), 0600), 0);
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource()); }),
                 sentence);
    }

    // The training database keeps being written while it is copied: the copy is an image of
    // one moment, whole (each write adds two rows in one transaction).
    void snapshotWhileTheDatabaseIsWritten()
    {
        SnapshotFolders folders;
        const QString database = folders.data + "/child.sqlite";
        makeRewardDatabase(database);
        runSnapshotSql(database, "CREATE TABLE practice(id INTEGER PRIMARY KEY, payload BLOB);");
        std::atomic<bool> stop{false};
        std::atomic<int> transactions{0};
        std::thread writer([&] {
            sqlite3 *connection = nullptr;
            sqlite3_open(QFile::encodeName(database).constData(), &connection);
            // Lets the writer wait up to ten seconds for a lock instead of failing at once while
            // the database is being copied.
            sqlite3_busy_timeout(connection, 10'000);
            while (!stop.load()) {
                sqlite3_exec(connection,
                             "BEGIN IMMEDIATE; INSERT INTO practice(payload) VALUES(randomblob(3000));"
                             "INSERT INTO practice(payload) VALUES(randomblob(3000)); COMMIT;",
                             nullptr, nullptr, nullptr);
                // Counted after the commit, so one finished transaction may not be in the count
                // yet.
                transactions.fetch_add(1);
            }
            sqlite3_close(connection);
        });
        // Makes sure that the writer is well under way before the copy begins.
        QTRY_VERIFY(transactions.load() > 50);
        MigrationManifest manifest;
        const auto walkOnce = [&] { manifest = MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource()); };
        walkOnce();
        // Read while the writer still runs, so it is an upper bound for what the copy can hold.
        // With a count of 80 the copy may have at most 162 rows: 160 counted ones and two from a
        // commit not yet counted.
        const int writtenBefore = transactions.load();
        stop = true;
        writer.join();
        const QString copy = folders.snapshot + "/data/child.sqlite";
        QCOMPARE(snapshotQuery(copy, "PRAGMA integrity_check"), QString("ok"));
        const int rows = snapshotQuery(copy, "SELECT count(*) FROM practice").toInt();
        QVERIFY(rows > 0);
        // An odd number would mean that half a transaction was copied.
        QCOMPARE(rows % 2, 0);
        QVERIFY(rows <= 2 * writtenBefore + 2);
    }

    // The plain files are copied side by side: one copy that fails (its place in the
    // snapshot is taken) fails the walk with its own error, named by its path.
    void aFailedCopyFailsTheWalk()
    {
        SnapshotFolders folders;
        for (const char *name : {"a.bin", "b.bin", "c.bin"})
            writeSnapshotFile(folders.data + "/" + name, QByteArray(2 << 20, name[0]));
        // Takes the place of one copy in advance. The walk must not overwrite it, which is why
        // EEXIST is expected below.
        writeSnapshotFile(folders.snapshot + "/data/b.bin", "in the way");
        QString failure;
        int errorNumber = 0;
        try {
            MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource());
        } catch (const FileError &error) {
            failure = error.message();
            errorNumber = error.errorNumber();
        }
        QVERIFY2(failure.contains(folders.snapshot + "/data/b.bin"), qPrintable(failure));
        QCOMPARE(errorNumber, EEXIST);
    }

    void verifyStagedChecksListedFilesOnly()
    {
        SnapshotFolders folders;
        writeSnapshotFile(folders.data + "/a.bin", QByteArray(1000, 'a'));
        const MigrationManifest manifest = MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource());
        // A file that the manifest does not list is ignored by the check.
        writeSnapshotFile(folders.snapshot + "/data/unlisted", "extra");
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::verifyStaged(manifest, folders.snapshot); }), QString());
        QFile shortened(folders.snapshot + "/data/a.bin");
        // One byte less than the 1000 recorded in the manifest.
        QVERIFY(shortened.resize(999));
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::verifyStaged(manifest, folders.snapshot); }),
                 MigrationSnapshot::stagedMismatchText + "data/a.bin");
    }

    // The files are checked side by side; the failure named is still the first in the
    // manifest's order, whether a file is short or holds other bytes.
    void verifyStagedNamesTheFirstFailingFile()
    {
        SnapshotFolders folders;
        for (const char *name : {"a.bin", "b.bin", "c.bin", "d.bin"})
            writeSnapshotFile(folders.data + "/" + name, QByteArray(3 << 20, name[0]));
        const MigrationManifest manifest = MigrationSnapshot::walk(folders.data, folders.snapshot, "s", snapshotSource());
        QFile changed(folders.snapshot + "/data/d.bin");
        QVERIFY(changed.open(QIODevice::ReadWrite));
        // Changes one byte at 2 MiB of a 3 MiB file. The size stays the same, so only the digest
        // can reveal it.
        QVERIFY(changed.seek(2 << 20));
        QCOMPARE(changed.write("x"), 1);
        // Closing writes out the buffered byte, which verifyStaged could otherwise miss.
        changed.close();
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::verifyStaged(manifest, folders.snapshot); }),
                 MigrationSnapshot::stagedMismatchText + "data/d.bin");
        QFile shortened(folders.snapshot + "/data/b.bin");
        // Now b.bin is short and d.bin is still altered. The earlier entry has to be named,
        // whichever check finishes first.
        QVERIFY(shortened.resize(1 << 20));
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::verifyStaged(manifest, folders.snapshot); }),
                 MigrationSnapshot::stagedMismatchText + "data/b.bin");
    }

    void clockRowsGoOnlyForOldSnapshots()
    {
        SnapshotFolders folders;
        makeRewardDatabase(folders.data + "/T.sqlite");
        MigrationManifest manifest;
        // The missing database comes second on purpose: at version 6 the absence of an error shows
        // that it was not opened, and at version 5 it throws after the first one has been handled.
        manifest.entries = {{"data/T.sqlite", 0, QByteArray(32, 'x')}, {"data/missing.sqlite", 0, QByteArray(32, 'x')}};
        manifest.version = 6;
        MigrationSnapshot::removeClockRows(manifest, folders.data); // opens no database
        QCOMPARE(snapshotQuery(folders.data + "/T.sqlite", "SELECT count(*) FROM rewardState"), QString("2"));
        manifest.version = 5;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, MigrationSnapshot::removeClockRows(manifest, folders.data));
        // The error for the second database does not undo the deletion already made in the first.
        QCOMPARE(snapshotQuery(folders.data + "/T.sqlite", "SELECT key FROM rewardState"), QString("streak"));
    }
};

} // namespace

KIVORA_REGISTER_TEST(MigrationSnapshotTest)
#include "MigrationSnapshotTest.moc"
