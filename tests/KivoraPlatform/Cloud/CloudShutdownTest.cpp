// A process that ends its event loop with cloud work still under way: the application
// object goes, the process ends with status 0, and a write already handed to the worker is
// committed whole, never lost or half done.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"
#include "KivoraPlatform/Cloud/CloudStore.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

class CloudShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void quittingWithWorkUnderWayEndsCleanly_data()
    {
        QTest::addColumn<QString>("operation");
        // Another connection holds the store's write lock from before the helper starts
        // until it has quit: the helper's worker is then still busy when the application
        // goes (its first look for pushes opens the store, which waits for the lock).
        QTest::addColumn<bool>("storeLocked");
        QTest::addColumn<int>("plantedDelayMilliseconds");
        QTest::addColumn<bool>("recordSaved");

        QTest::newRow("look for pushes waiting for another writer") << QStringLiteral("check") << true << 0 << false;
        QTest::newRow("save waiting for another writer") << QStringLiteral("save") << true << 0 << true;
        QTest::newRow("fetch held by a planted delay") << QStringLiteral("fetch") << false << 60000 << false;
    }

    void quittingWithWorkUnderWayEndsCleanly()
    {
        QFETCH(QString, operation);
        QFETCH(bool, storeLocked);
        QFETCH(int, plantedDelayMilliseconds);
        QFETCH(bool, recordSaved);

        const CloudZoneID zone{QStringLiteral("Notes")};
        CloudFixture fixture;
        fixture.open(zone);
        fixture.container.reset();
        if (plantedDelayMilliseconds > 0)
            CloudFaults(fixture.path()).delayNext(CloudOperation::FetchRecords, plantedDelayMilliseconds);

        std::unique_ptr<CloudSqlite> other;
        std::unique_ptr<CloudSqlite::Transaction> writing;
        if (storeLocked) {
            other = std::make_unique<CloudSqlite>(QDir(fixture.path()).filePath(QString::fromLatin1(CloudStore::databaseFileName)),
                                                  CloudSqlite::Opening::ExistingOnly);
            writing = std::make_unique<CloudSqlite::Transaction>(*other, CloudSqlite::Transaction::Kind::Write);
        }
        CloudHelperProcess helper(QStringLiteral(KIVORA_CLOUD_HELPER),
                                  {fixture.path(), fixture.account, QStringLiteral("--linger")},
                                  QProcessEnvironment::systemEnvironment());
        QCOMPARE(helper.ask(QStringLiteral("quit-while %1 Notes note").arg(operation)), QStringLiteral("quitting"));
        // The lock goes while the application object is being destroyed: the helper's
        // worker can only end its block after that.
        QVERIFY(helper.waitForLine(QStringLiteral("ending"), 20000));
        writing.reset();
        other.reset();
        QVERIFY(helper.waitForLine(QStringLiteral("ended"), 20000));

        CloudContainer reader(fixture.path(), fixture.account);
        std::optional<CloudRecord> found;
        std::optional<CloudError> failure;
        try {
            found = awaitCloud(reader.privateDatabase().fetchRecord({QStringLiteral("note"), zone}));
        } catch (const CloudError &error) {
            failure = error;
        }
        if (recordSaved) {
            // A write handed to the worker before the end is finished: it is there, whole,
            // once the application object is gone.
            QVERIFY2(found, failure ? qPrintable(failure->message()) : "");
            QCOMPARE(found->valueAs<QString>(QStringLiteral("text")), QStringLiteral("saved while quitting"));
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->code(), CloudErrorCode::UnknownItem);
        }
        // The helper has nothing left to do: its worker's answers have nowhere to go.
        helper.send(QStringLiteral("end"));
        QVERIFY(helper.waitForCleanExit(15000));
    }
};

KIVORA_REGISTER_TEST(CloudShutdownTest)
#include "CloudShutdownTest.moc"
