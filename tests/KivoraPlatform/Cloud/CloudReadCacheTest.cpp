// A fetch or save that follows another one answers from what the first looked up (account
// status, planted faults, zone, the change counter) only while no one else changed the
// store: changes made through another connection to the same folder are seen by the very
// next operation. A fetch never overtakes a save of its container that was started before it.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"
#include "KivoraPlatform/Cloud/CloudStore.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

class CloudReadCacheTest : public QObject {
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const CloudZoneID m_zone{QStringLiteral("FamilyControl")};
    const CloudRecordID m_note{QStringLiteral("note"), m_zone};

    CloudDatabase database() const { return m_cloud.container->privateDatabase(); }

    /// Saves the note and fetches it twice, so that the second fetch read what the first left.
    void fetchTwice()
    {
        CloudRecord note(QStringLiteral("KVNote"), m_note);
        note.setValue(QStringLiteral("text"), QStringLiteral("hello"));
        awaitCloud(database().saveRecord(note));
        QCOMPARE(awaitCloud(database().fetchRecord(m_note)).valueAs<QString>(QStringLiteral("text")).value_or(QString()),
                 QStringLiteral("hello"));
        QCOMPARE(awaitCloud(database().fetchRecord(m_note)).valueAs<QString>(QStringLiteral("text")).value_or(QString()),
                 QStringLiteral("hello"));
    }

private slots:
    void init() { m_cloud.open(m_zone); }
    void cleanup() { m_cloud.close(); }

    void aStatusChangedElsewhereIsSeenAtOnce()
    {
        fetchTwice();
        CloudFaults faults(m_cloud.path());
        faults.setAccountStatus(m_cloud.account, CloudAccountStatus::TemporarilyUnavailable);
        QCOMPARE(cloudFailure(database().fetchRecord(m_note))->code(), CloudErrorCode::NotAuthenticated);
        faults.setAccountStatus(m_cloud.account, CloudAccountStatus::Available);
        QVERIFY(awaitCloud(database().fetchRecord(m_note)).recordID() == m_note);
    }

    void aFetchSeesTheSaveStartedBeforeIt()
    {
        fetchTwice();
        CloudRecord later(QStringLiteral("KVNote"), {QStringLiteral("later"), m_zone});
        later.setValue(QStringLiteral("text"), QStringLiteral("saved first"));
        // Both started before either is awaited.
        QCoro::Task<CloudRecord> saving = database().saveRecord(later);
        QCoro::Task<CloudRecord> fetching = database().fetchRecord(later.recordID());
        QCOMPARE(awaitCloud(std::move(fetching)).valueAs<QString>(QStringLiteral("text")).value_or(QString()),
                 QStringLiteral("saved first"));
        QVERIFY(awaitCloud(std::move(saving)).recordID() == later.recordID());
    }

    void aFaultPlantedElsewhereIsSeenAtOnce()
    {
        fetchTwice();
        CloudFaults faults(m_cloud.path());
        faults.failZone(m_cloud.account, m_cloud.account, m_zone.zoneName, CloudErrorCode::UserDeletedZone);
        QCOMPARE(cloudFailure(database().fetchRecord(m_note))->code(), CloudErrorCode::UserDeletedZone);
        faults.clear();
        QVERIFY(awaitCloud(database().fetchRecord(m_note)).recordID() == m_note);
    }

    void aZoneDeletedElsewhereIsGoneAtOnce()
    {
        fetchTwice();
        CloudContainer other(m_cloud.path(), m_cloud.account);
        awaitCloud(other.privateDatabase().deleteZone(m_zone));
        QCOMPARE(cloudFailure(database().fetchRecord(m_note))->code(), CloudErrorCode::ZoneNotFound);
        // Made again under the same name, it is another zone, without the note.
        awaitCloud(other.privateDatabase().saveZone(m_zone));
        QCOMPARE(cloudFailure(database().fetchRecord(m_note))->code(), CloudErrorCode::UnknownItem);
    }

    // Saves keep what they looked up (status, faults, zone, the change counter) across
    // their own commits: whatever another connection changed in between must still count.
    void aChangeMadeElsewhereIsSeenByTheNextSave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expectedCode"); // 0: saved
        QTest::newRow("account switched off") << "status" << int(CloudErrorCode::NotAuthenticated);
        QTest::newRow("zone lost for the account") << "zone fault" << int(CloudErrorCode::UserDeletedZone);
        QTest::newRow("next save refused") << "operation fault" << int(CloudErrorCode::RequestRateLimited);
        QTest::newRow("zone deleted") << "zone deleted" << int(CloudErrorCode::ZoneNotFound);
        QTest::newRow("zone deleted and made again") << "zone made again" << int(CloudErrorCode::UnknownItem);
        QTest::newRow("record saved") << "record saved" << 0;
    }

    void aChangeMadeElsewhereIsSeenByTheNextSave()
    {
        QFETCH(QString, change);
        QFETCH(int, expectedCode);
        const auto note = [this](const QString &name) {
            CloudRecord record(QStringLiteral("KVNote"), {name, m_zone});
            record.setValue(QStringLiteral("text"), name);
            return record;
        };
        // The first save opens the connection later saves use; they answer from what the
        // save before them looked up.
        awaitCloud(database().saveRecord(note(QStringLiteral("first"))));
        awaitCloud(database().saveRecord(note(QStringLiteral("before"))));
        const CloudRecord second = awaitCloud(database().saveRecord(note(QStringLiteral("second"))));

        CloudFaults faults(m_cloud.path());
        CloudContainer other(m_cloud.path(), m_cloud.account);
        if (change == QLatin1String("status")) {
            faults.setAccountStatus(m_cloud.account, CloudAccountStatus::TemporarilyUnavailable);
        } else if (change == QLatin1String("zone fault")) {
            faults.failZone(m_cloud.account, m_cloud.account, m_zone.zoneName, CloudErrorCode::UserDeletedZone);
        } else if (change == QLatin1String("operation fault")) {
            faults.failNext(CloudOperation::ModifyRecords, CloudErrorCode::RequestRateLimited);
        } else if (change == QLatin1String("zone deleted")) {
            awaitCloud(other.privateDatabase().deleteZone(m_zone));
        } else if (change == QLatin1String("zone made again")) {
            awaitCloud(other.privateDatabase().deleteZone(m_zone));
            awaitCloud(other.privateDatabase().saveZone(m_zone));
        } else {
            awaitCloud(other.privateDatabase().saveRecord(note(QStringLiteral("elsewhere"))));
        }

        if (change == QLatin1String("zone made again")) {
            // The record fetched before belongs to the old zone: updating it finds nothing.
            CloudRecord update = second;
            update.setValue(QStringLiteral("text"), QStringLiteral("changed"));
            QCOMPARE(int(cloudFailure(database().saveRecord(update))->code()), expectedCode);
            return;
        }
        const std::optional<CloudError> failure = cloudFailure(database().saveRecord(note(QStringLiteral("third"))));
        if (expectedCode != 0) {
            QVERIFY(failure);
            QCOMPARE(int(failure->code()), expectedCode);
            return;
        }
        QVERIFY(!failure);
        // Each save took a change number of its own: paged one by one, the zone's changes
        // give every record once, in the order they were saved.
        QStringList names;
        QByteArray token;
        for (bool more = true; more;) {
            const CloudZoneChanges page = awaitCloud(database().fetchZoneChanges(m_zone, token, std::nullopt, 1));
            for (const CloudRecordResult &result : page.modifications.results)
                names.append(result.recordID.recordName);
            token = page.changeToken;
            more = page.moreComing;
        }
        QCOMPARE(names, (QStringList{QStringLiteral("first"), QStringLiteral("before"), QStringLiteral("second"),
                                     QStringLiteral("elsewhere"), QStringLiteral("third")}));
    }

    void aSubscriptionMadeElsewhereGetsTheNextSavesPush()
    {
        const auto note = [this](const QString &name) { return CloudRecord(QStringLiteral("KVNote"), {name, m_zone}); };
        // No one subscribed: these queue no push, and the later ones answer from the earlier.
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")})
            awaitCloud(database().saveRecord(note(name)));
        CloudContainer other(m_cloud.path(), m_cloud.account);
        awaitCloud(other.privateDatabase().saveSubscription({QStringLiteral("notes"), QStringLiteral("KVNote")}));
        awaitCloud(other.deliverPendingPushes());
        QSignalSpy pushes(&other, &CloudContainer::pushReceived);
        awaitCloud(database().saveRecord(note(QStringLiteral("fourth"))));
        awaitCloud(other.deliverPendingPushes());
        QCOMPARE(pushes.size(), 1);
    }

    // A save on the caller's thread never waits for another connection's write lock, nor
    // reports it: the worker makes the save once the lock is gone. Rows: the lock meets the
    // first save through the caller's connection (which makes the account known to it, a
    // commit of its own) and a later one.
    void aSaveMeetingAnotherWritersLockIsMadeOnceTheLockGoes_data()
    {
        QTest::addColumn<int>("savesBefore");
        QTest::newRow("first save through the connection") << 1;
        QTest::newRow("a later save") << 3;
    }

    void aSaveMeetingAnotherWritersLockIsMadeOnceTheLockGoes()
    {
        QFETCH(int, savesBefore);
        const auto note = [this](const QString &name) { return CloudRecord(QStringLiteral("KVNote"), {name, m_zone}); };
        CloudContainer container(m_cloud.path(), m_cloud.account);
        // The first save runs on the worker, which opens the caller's connection before it.
        for (int i = 0; i < savesBefore; ++i)
            awaitCloud(container.privateDatabase().saveRecord(note(QStringLiteral("before-%1").arg(i))));

        auto other = std::make_unique<CloudSqlite>(QDir(m_cloud.path()).filePath(QString::fromLatin1(CloudStore::databaseFileName)),
                                                   CloudSqlite::Opening::ExistingOnly);
        auto writing = std::make_unique<CloudSqlite::Transaction>(*other, CloudSqlite::Transaction::Kind::Write);
        QCoro::Task<CloudRecord> saving = container.privateDatabase().saveRecord(note(QStringLiteral("after")));
        QVERIFY(!saving.isReady()); // waiting on the worker, not failed
        writing.reset();
        other.reset();
        QCOMPARE(awaitCloud(std::move(saving)).recordID().recordName, QStringLiteral("after"));
    }

    // The caller's connection leaves checkpoints to the worker: they must still happen, or
    // the write-ahead log would grow for ever and the database file never take the saves.
    void savesOnTheCallersThreadAreCheckpointed()
    {
        const QString databasePath = QDir(m_cloud.path()).filePath(QString::fromLatin1(CloudStore::databaseFileName));
        const qint64 sizeBefore = QFileInfo(databasePath).size();
        CloudRecord note(QStringLiteral("KVNote"), {QStringLiteral("note"), m_zone});
        for (int i = 0; i < 400; ++i) {
            note = CloudRecord(QStringLiteral("KVNote"), {QStringLiteral("note-%1").arg(i), m_zone});
            note.setValue(QStringLiteral("text"), QString(500, QLatin1Char('x')));
            awaitCloud(database().saveRecord(note));
        }
        awaitCloud(m_cloud.container->deliverPendingPushes()); // a block on the worker after its checkpoints
        // 400 records of 500 characters and their index entries: well over 50 pages in the file.
        QVERIFY2(QFileInfo(databasePath).size() > sizeBefore + 50 * 4096,
                 qPrintable(QStringLiteral("%1 -> %2 bytes").arg(sizeBefore).arg(QFileInfo(databasePath).size())));
    }

    void aZoneDeletedHereIsGoneAtOnce()
    {
        fetchTwice();
        awaitCloud(database().deleteZone(m_zone));
        QCOMPARE(cloudFailure(database().fetchRecord(m_note))->code(), CloudErrorCode::ZoneNotFound);
    }
};

KIVORA_REGISTER_TEST(CloudReadCacheTest)
#include "CloudReadCacheTest.moc"
