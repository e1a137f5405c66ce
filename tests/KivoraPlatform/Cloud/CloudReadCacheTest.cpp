// A fetch that follows another one answers from what the first read (account status,
// planted faults, zone) only while no one changed the store: changes made through another
// connection to the same folder are seen by the very next fetch. A fetch never overtakes a
// save of its container that was started before it.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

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

    void aZoneDeletedHereIsGoneAtOnce()
    {
        fetchTwice();
        awaitCloud(database().deleteZone(m_zone));
        QCOMPARE(cloudFailure(database().fetchRecord(m_note))->code(), CloudErrorCode::ZoneNotFound);
    }
};

KIVORA_REGISTER_TEST(CloudReadCacheTest)
#include "CloudReadCacheTest.moc"
