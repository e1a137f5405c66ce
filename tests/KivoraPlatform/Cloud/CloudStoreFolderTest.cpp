// The cloud folder under the stand-in: file modes of a new store, a chosen folder's own
// mode, a folder every user may write into, the store removed or replaced under a running
// process, and a damaged database set aside only when asked.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Checks how a container treats the folder that holds its database. The tests change that folder
// behind the container's back with chmod, renames, copies and garbage, then ask for an ordinary
// cloud operation and look at both the result and the files. Trouble with the folder must be told
// apart from an answer of the service, hence the checks of isServiceError(). Where a store is put
// back or set aside, the same container must carry on without being made anew.
class CloudStoreFolderTest : public QObject {
    Q_OBJECT

private:
    const CloudZoneID m_zone{QStringLiteral("FamilyControl")};

    // This must be the name the container itself uses; with another name the checks that no
    // database was made would pass without proving anything.
    static QString databaseIn(const QString &folder) { return QDir(folder).filePath(QStringLiteral("cloud.sqlite")); }

    // The text repeats the record's name, so a fetch can check that the content came back and not
    // just the record.
    CloudRecord note(const QString &name) const
    {
        CloudRecord record(QStringLiteral("KVNote"), {name, m_zone});
        record.setValue(QStringLiteral("text"), name);
        return record;
    }

private slots:
    void newStoreFilesAreTheUsersAlone()
    {
        QTemporaryDir parent;
        // The folder does not exist yet, so its mode is the one the store gives it and not that of
        // the QTemporaryDir around it.
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("cloud"));
        CloudContainer container(folder, newCloudAccount());
        awaitCloud(container.privateDatabase().saveZone(m_zone));
        // The modes are read after a write and with the container still open: SQLite removes the
        // -wal and -shm files when the last connection closes cleanly.
        awaitCloud(container.privateDatabase().saveRecord(note(QStringLiteral("n"))));
        QCOMPARE(fileModeOf(folder), 0700u);
        for (const QString &name : {QStringLiteral("cloud.sqlite"), QStringLiteral("cloud.sqlite-wal"),
                                    QStringLiteral("cloud.sqlite-shm"), QStringLiteral("push-signal")})
            QCOMPARE(fileModeOf(QDir(folder).filePath(name)), 0600u);
    }

    void anotherProcessClosingLastLeavesOpenStoresWhole()
    {
        // A second store opened in this process on the same file must keep the first one's file
        // locks: without them, a process that closes the file after this one took it for its own
        // and deleted the WAL that this process's connections still write into.
        QTemporaryDir folder;
        // The helper runs under the same account, so the __defaultOwner__ zone it is told to write
        // to is the zone saved here.
        const QString account = newCloudAccount();
        CloudContainer container(folder.path(), account);
        awaitCloud(container.privateDatabase().saveZone(m_zone));
        awaitCloud(container.privateDatabase().saveRecord(note(QStringLiteral("before"))));
        // POSIX record locks belong to the whole process, and closing any descriptor of a file
        // drops them all. This second store on the open file is what puts the container's locks at
        // risk.
        CloudFaults faults(folder.path());
        {
            CloudHelperProcess other(folder.path(), account);
            QVERIFY(other.ask(QStringLiteral("save FamilyControl __defaultOwner__ other KVNote")).startsWith(QLatin1String("saved ")));
            // The helper is asked to quit and not killed, because only an orderly close makes
            // SQLite check whether it is the last user and may delete the WAL.
            other.send(QStringLiteral("quit"));
            QVERIFY(other.waitForCleanExit(15000));
        }
        QVERIFY(QFile::exists(databaseIn(folder.path()) + QStringLiteral("-wal")));
        awaitCloud(container.privateDatabase().saveRecord(note(QStringLiteral("after"))));
        // The three notes cover both writers and both times: written here before the helper came,
        // by the helper, and here after it left.
        const CloudRecordResults found = awaitCloud(container.privateDatabase().fetchRecords(
            {{QStringLiteral("before"), m_zone}, {QStringLiteral("other"), m_zone}, {QStringLiteral("after"), m_zone}}));
        for (const CloudRecordResult &result : found.results)
            QVERIFY2(result.record, qPrintable(result.recordID.recordName));
        // A new process sees what this one wrote after the other one left.
        CloudHelperProcess later(folder.path(), account);
        QVERIFY(later.ask(QStringLiteral("save FamilyControl __defaultOwner__ later KVNote")).startsWith(QLatin1String("saved ")));
    }

    void chosenFolderKeepsItsModeAndOneWritableByAllIsRefused_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<bool>("usable");
        // The write bit for all others decides: 0755 has no 0002 bit and is usable, 0777 has it
        // and is refused. Write access for the group is allowed, and the sticky bit in 01777 does
        // not excuse the open folder.
        QTest::newRow("shared with the group") << 0770u << true;
        QTest::newRow("readable by all") << 0755u << true;
        QTest::newRow("writable by all") << 0777u << false;
        QTest::newRow("writable by all, sticky") << 01777u << false;
    }

    void chosenFolderKeepsItsModeAndOneWritableByAllIsRefused()
    {
        QFETCH(unsigned, mode);
        QFETCH(bool, usable);
        QTemporaryDir folder;
        // chmod() sets exactly these bits, the sticky one included, whereas a mode given while
        // making a folder is cut by the umask.
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), mode) == 0);
        CloudContainer container(folder.path(), newCloudAccount());
        const auto failure = cloudFailure(container.privateDatabase().saveZone(m_zone));
        // This is checked before the cases part, so neither a usable nor a refused folder may have
        // its mode changed.
        QCOMPARE(fileModeOf(folder.path()), mode);
        if (usable) {
            QVERIFY2(!failure, failure ? failure->what() : "");
            return;
        }
        QVERIFY(failure);
        QVERIFY(!failure->isServiceError());
        QVERIFY(failure->message().contains(QStringLiteral("所有用户写入")));
        // The refusal has to come before the database is made, so nothing is left in a folder that
        // every user can write to.
        QVERIFY(!QFileInfo::exists(databaseIn(folder.path())));
    }

    void defaultFolderIsMadePrivate()
    {
        const QString folder = CloudFolder::defaultPath();
        QVERIFY(QDir().mkpath(folder));
        // The same mode makes a chosen folder unusable in the test above; the default folder is
        // narrowed to 0700 instead.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        {
            CloudContainer container(folder, newCloudAccount());
            awaitCloud(container.privateDatabase().saveZone(m_zone));
        }
        QCOMPARE(fileModeOf(folder), 0700u);
        // This folder is not a QTemporaryDir, so the test has to remove it itself.
        QDir(folder).removeRecursively();
    }

    void removedOrReplacedStoreFailsUntilItIsBack()
    {
        QTemporaryDir parent;
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("cloud"));
        const QString away = QDir(parent.path()).filePath(QStringLiteral("away"));
        CloudContainer container(folder, newCloudAccount());
        CloudDatabase database = container.privateDatabase();
        awaitCloud(database.saveZone(m_zone));
        awaitCloud(database.saveRecord(note(QStringLiteral("before"))));

        // Open files follow a rename, so without a check a save could still land in the moved
        // database and seem to succeed.
        QVERIFY(QDir().rename(folder, away));
        // The second attempt shows that the first failure did not lead the container to make a new
        // store.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure = cloudFailure(database.saveRecord(note(QStringLiteral("lost"))));
            QVERIFY(failure);
            QCOMPARE(failure->code(), CloudErrorCode::NetworkUnavailable);
            QVERIFY(!failure->isServiceError());
        }
        QVERIFY(!QFileInfo::exists(folder)); // never made again by the running process

        // Another store in its place (as a new process would make) is not the one in use.
        { CloudFaults newStore(folder); }
        // The new store is empty. A container that had taken it up would answer that the zone or
        // record is unknown, not that the cloud cannot be reached.
        QCOMPARE(cloudFailure(database.fetchRecord({QStringLiteral("before"), m_zone}))->code(),
                 CloudErrorCode::NetworkUnavailable);

        // The replacement has to go first, as QDir::rename() does not overwrite an existing
        // folder.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().rename(away, folder));
        QCOMPARE(awaitCloud(database.fetchRecord({QStringLiteral("before"), m_zone})).valueAs<QString>(QStringLiteral("text")),
                 QStringLiteral("before"));
        // The failed saves were not kept for later, neither in the moved database nor in the
        // container.
        QCOMPARE(cloudFailure(database.fetchRecord({QStringLiteral("lost"), m_zone}))->code(), CloudErrorCode::UnknownItem);
        awaitCloud(database.saveRecord(note(QStringLiteral("after"))));
    }

    void storeRestoredFromACopyIsTakenBack()
    {
        QTemporaryDir parent;
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("cloud"));
        const QString backup = QDir(parent.path()).filePath(QStringLiteral("backup"));
        CloudContainer container(folder, newCloudAccount());
        CloudDatabase database = container.privateDatabase();
        awaitCloud(database.saveZone(m_zone));
        awaitCloud(database.saveRecord(note(QStringLiteral("kept"))));
        // The WAL is copied too because recent commits may be in it alone. The -shm file can be
        // left out: SQLite builds it again from the WAL.
        const QStringList files{QStringLiteral("cloud.sqlite"), QStringLiteral("cloud.sqlite-wal")};
        QVERIFY(QDir().mkpath(backup));
        for (const QString &name : files) // no transaction runs: the pair is consistent
            QVERIFY(QFile::copy(QDir(folder).filePath(name), QDir(backup).filePath(name)));

        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(cloudFailure(database.fetchZone(m_zone))->code(), CloudErrorCode::NetworkUnavailable);
        // Restored whole, at once: the container's own watcher may look at any moment.
        const QString staging = QDir(parent.path()).filePath(QStringLiteral("staging"));
        QVERIFY(QDir().mkpath(staging));
        for (const QString &name : files)
            QVERIFY(QFile::copy(QDir(backup).filePath(name), QDir(staging).filePath(name)));
        // A rename within one parent folder puts both files in place in a single step, so the
        // watcher cannot meet a database without its WAL.
        QVERIFY(QDir().rename(staging, folder));
        // The copies are different files from those opened at first and are accepted all the same,
        // so a store is not known by file identity alone.
        QCOMPARE(awaitCloud(database.fetchRecord({QStringLiteral("kept"), m_zone})).valueAs<QString>(QStringLiteral("text")),
                 QStringLiteral("kept"));
    }

    void damagedStoreIsReportedAndSetAsideOnlyWhenAsked()
    {
        QTemporaryDir folder;
        // The bytes lack the header that starts every SQLite database, so the file cannot be
        // opened as one.
        const QByteArray garbage(8192, 'k');
        {
            QFile file(databaseIn(folder.path()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        CloudContainer container(folder.path(), newCloudAccount());
        // The damage is reported each time, and asking twice must not lead to a repair or a fresh
        // database.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure = cloudFailure(container.privateDatabase().fetchAllZones());
            QVERIFY(failure);
            QVERIFY(failure->isDamagedStore());
            QVERIFY(!failure->isServiceError());
            QVERIFY(failure->message().contains(QStringLiteral("已损坏")));
        }
        QCOMPARE(QFileInfo(databaseIn(folder.path())).size(), garbage.size()); // nothing touched

        // The call gives the new path of the damaged file, which stays beside the database under a
        // longer name.
        const QString aside = awaitCloud(container.setAsideDamagedStore());
        QVERIFY(aside.startsWith(databaseIn(folder.path()) + QStringLiteral(".damaged-")));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        // With the damaged file out of the way, the same container makes a new store. It starts
        // empty, so the zone saved here is the only one.
        awaitCloud(container.privateDatabase().saveZone(m_zone));
        QCOMPARE(awaitCloud(container.privateDatabase().fetchAllZones()).size(), 1);

        // A whole store is never set aside.
        const auto refused = cloudFailure(container.setAsideDamagedStore());
        QVERIFY(refused);
        QVERIFY(!refused->isServiceError());
        // The refused call must leave the store as it was, with its one zone.
        QCOMPARE(awaitCloud(container.privateDatabase().fetchAllZones()).size(), 1);
    }
};

KIVORA_REGISTER_TEST(CloudStoreFolderTest)
#include "CloudStoreFolderTest.moc"
