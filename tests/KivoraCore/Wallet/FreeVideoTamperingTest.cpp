// A child with the sqlite3 tool tries to win back the day's free-video time, on a store
// opened as the program opens a child's store (ledger binding, keyring record).

#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

const Date tamperingAfternoon = wednesdayAfternoon();
const qint64 wholeBudget = 60 * 60000;

/// A child's store in which today's 60 free minutes were watched in two playbacks.
class FreeVideoStore {
public:
    FreeVideoStore() : m_store(m_file.openAsChildStore())
    {
        m_store->recordFreeVideoTime(wednesday, QUuid::createUuid(), 40 * 60000);
        m_store->recordFreeVideoTime(wednesday, QUuid::createUuid(), 20 * 60000);
    }

    /// The store as the program opens it again after a restart.
    void reopen()
    {
        m_store.reset();
        m_store = m_file.open(ledgerKey(), false, std::nullopt, false, LedgerBinding{QStringLiteral("training.sqlite"), true});
    }

    /// What the player and the parents' device status read.
    qint64 watched(Date date = tamperingAfternoon)
    {
        const qint64 read = m_store->read([date](Database &database) {
            return WalletLedger::freeVideoUsage(database, shanghaiRules(), date).watchedMilliseconds;
        });
        const qint64 shown = m_store->freeVideoUsage(shanghaiRules(), date).watchedMilliseconds;
        if (shown != read)
            qWarning("the store read %lld ms where the status read %lld ms", shown, read);
        return std::min(shown, read);
    }

    void sqlite(const QStringList &statements) const
    {
        for (const QString &statement : statements)
            m_file.executeOutsideStore(statement);
    }

    TrainingStore &store() { return *m_store; }
    const TrainingFile &file() const { return m_file; }

private:
    TrainingFile m_file;
    std::unique_ptr<TrainingStore> m_store;
};

const QString deletePlaybacks = QStringLiteral("DELETE FROM freeVideoPlayback");
const QString deleteTally = QStringLiteral("DELETE FROM rewardState WHERE key='freeVideoTally'");

} // namespace

class FreeVideoTamperingTest : public QObject {
    Q_OBJECT

private slots:
    void usedTimeIsNeverGivenBack_data()
    {
        QTest::addColumn<QStringList>("attack");
        QTest::addColumn<int>("daysLater");

        QTest::newRow("playbacks deleted") << QStringList{deletePlaybacks} << 0;
        QTest::newRow("a playback of -600 minutes added")
            << QStringList{QStringLiteral("INSERT INTO freeVideoPlayback VALUES ('2024-03-13','X',-36000000)")} << 0;
        QTest::newRow("playbacks moved to yesterday")
            << QStringList{QStringLiteral("UPDATE freeVideoPlayback SET day='2024-03-12'")} << 0;
        QTest::newRow("playbacks lowered") << QStringList{QStringLiteral("UPDATE freeVideoPlayback SET milliseconds=1")} << 0;
        QTest::newRow("playbacks made text")
            << QStringList{QStringLiteral("UPDATE freeVideoPlayback SET milliseconds='0'")} << 0;
        QTest::newRow("record and playbacks deleted") << QStringList{deleteTally, deletePlaybacks} << 0;
        QTest::newRow("record, its seal and playbacks deleted")
            << QStringList{deleteTally, QStringLiteral("DELETE FROM recordSeal WHERE id='freeVideoTally'"), deletePlaybacks}
            << 0;
        QTest::newRow("record lowered")
            << QStringList{QStringLiteral("UPDATE rewardState SET data=replace(data,'2400000','0') WHERE key='freeVideoTally'"),
                           QStringLiteral("UPDATE rewardState SET data=replace(data,'3600000','0') WHERE key='freeVideoTally'"),
                           deletePlaybacks}
            << 0;
        QTest::newRow("record and its migration forgotten")
            << QStringList{deleteTally, QStringLiteral("DELETE FROM kivora_migrations WHERE name='free-video-tally'"),
                           deletePlaybacks}
            << 0;
        QTest::newRow("record not an object")
            << QStringList{QStringLiteral("UPDATE rewardState SET data=12 WHERE key='freeVideoTally'"), deletePlaybacks} << 0;
        // The clock put back a day: yesterday had no free video, and the rows were deleted.
        QTest::newRow("clock put back") << QStringList{deletePlaybacks} << -1;
    }

    void usedTimeIsNeverGivenBack()
    {
        QFETCH(QStringList, attack);
        QFETCH(int, daysLater);
        FreeVideoStore child;
        QCOMPARE(child.watched(), wholeBudget);

        child.sqlite(attack);
        const Date date = tamperingAfternoon.addingSeconds(daysLater * 86400.0);
        QVERIFY(child.watched(date) >= wholeBudget);
        child.reopen();
        QVERIFY(child.watched(date) >= wholeBudget);
    }

    // The day of the damage stays used up after the repair, and the next day starts afresh.
    void damageCostsOnlyItsOwnDay()
    {
        FreeVideoStore child;
        child.sqlite({deleteTally, deletePlaybacks});
        child.reopen();
        QCOMPARE(child.watched(), wholeBudget);
        child.reopen();
        QCOMPARE(child.watched(), wholeBudget);

        const Date tomorrow = tamperingAfternoon.addingSeconds(86400);
        QCOMPARE(child.watched(tomorrow), 0);
        child.store().recordFreeVideoTime(QStringLiteral("2024-03-14"), QUuid::createUuid(), 5 * 60000);
        child.reopen();
        QCOMPARE(child.watched(tomorrow), 5 * 60000);
        QCOMPARE(child.watched(), wholeBudget);
    }

    // A playback added by hand only uses time up; the program's own report of the same
    // playback raises the day by what it adds, once.
    void addedPlaybacksOnlyUseTimeUp()
    {
        FreeVideoStore child;
        const QUuid session = QUuid::createUuid();
        child.store().recordFreeVideoTime(QStringLiteral("2024-03-14"), session, 60000);
        child.sqlite({QStringLiteral("INSERT INTO freeVideoPlayback VALUES ('2024-03-14','Y',600000)")});
        const Date tomorrow = tamperingAfternoon.addingSeconds(86400);
        QCOMPARE(child.watched(tomorrow), 660000);
        child.store().recordFreeVideoTime(QStringLiteral("2024-03-14"), session, 120000);
        child.store().recordFreeVideoTime(QStringLiteral("2024-03-14"), session, 90000);
        QCOMPARE(child.watched(tomorrow), 720000);
    }

    // A store written before the total existed is totalled as found only while the keyring
    // does not record the ledger; on a ledger it records, the day of the update is used up.
    void storeFromBeforeTheTotal_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<qint64>("watched");
        QTest::newRow("keyring without the ledger") << false << qint64(25 * 60000);
        QTest::newRow("keyring records the ledger") << true << wholeBudget;
    }

    void storeFromBeforeTheTotal()
    {
        QFETCH(bool, recorded);
        QFETCH(qint64, watched);
        TrainingFile file;
        file.openAsChildStore();
        file.executeOutsideStore(deleteTally);
        file.executeOutsideStore(QStringLiteral("DELETE FROM kivora_migrations WHERE name='free-video-tally'"));
        file.executeOutsideStore(QStringLiteral("INSERT INTO freeVideoPlayback VALUES ('2024-03-13','A',1500000)"));
        const std::unique_ptr<TrainingStore> store =
            file.open(ledgerKey(), false, std::nullopt, false, LedgerBinding{QStringLiteral("training.sqlite"), recorded});
        QCOMPARE(store->freeVideoUsage(shanghaiRules(), tamperingAfternoon).watchedMilliseconds, watched);
    }
};

KIVORA_REGISTER_TEST(FreeVideoTamperingTest)
#include "FreeVideoTamperingTest.moc"
