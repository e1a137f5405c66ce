#include "KivoraCore/Wallet/VerifiedLedgerDay.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <atomic>

// The check of every row that follows an opening runs in slices of a few thousand rows, each
// its own read transaction, so that the store's other callers go between them. These ledgers
// span several slices: what changed in any of them is found, a change another connection
// commits while the check runs is found too, and a read made right after the opening does
// not wait for the whole check.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

/// Past three slices of the check, with a few rows in a fourth.
constexpr int slicedLedgerRows = 3 * 4096 + 500;

QString rowAwardID(int index)
{
    return QStringLiteral("typing_round:%1").arg(index);
}

/// `rows` awards of one ticket each, fifty a day from the start of 2000, under a checkpoint
/// that covers every row (the opening after the fill stored it).
void fillSlicedLedger(const TrainingFile &file, int rows)
{
    file.open()->queue().write([rows](Database &database) {
        for (int index = 0; index < rows; ++index) {
            const QDate day = QDate(2000, 1, 1).addDays(index / 50);
            const Date date = Date::fromDateTime(QDateTime(day, QTime(12, 0), Qt::UTC));
            WalletLedger::append(ledgerEvent(rowAwardID(index), Kind::typing, 1, date, day.toString(Qt::ISODate)),
                                 database);
        }
    });
    file.open();
}

QString starsRaisedAt(int index)
{
    return QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT),'\"stars\":1','\"stars\":9') "
                          "AS BLOB) WHERE id='%1'")
        .arg(rowAwardID(index));
}

qint64 awardAfterCheck(TrainingStore &store, const QString &id)
{
    return store.queue().write([&id](Database &database) {
        return WalletLedger::grantLearningReward(id, Kind::typing, 2, noonOfMarch(12), std::nullopt, database);
    });
}

bool trustsWholeLedger(TrainingStore &store)
{
    return store.read([](Database &database) { return VerifiedLedgerDay::wholeLedgerTrusted(database); });
}

bool opensWithRowsIntact(const TrainingFile &file)
{
    try {
        file.open();
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

} // namespace

class SlicedLedgerCheckTest : public QObject {
    Q_OBJECT

private slots:
    void changedRowIsFoundInEverySlice_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("nothing changed") << QString();
        QTest::newRow("a row of the first slice earns more") << starsRaisedAt(3);
        QTest::newRow("a row of the third slice earns more") << starsRaisedAt(2 * 4096 + 7);
        QTest::newRow("a row of the last slice moved to another day")
            << QStringLiteral("UPDATE rewardEvent SET day='2024-03-12' WHERE id='%1'").arg(rowAwardID(slicedLedgerRows - 2));
        QTest::newRow("a row of the second slice deleted")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1'").arg(rowAwardID(4096 + 10));
    }

    void changedRowIsFoundInEverySlice()
    {
        QFETCH(QString, sql);
        TrainingFile file;
        fillSlicedLedger(file, slicedLedgerRows);
        if (!sql.isEmpty())
            file.executeOutsideStore(sql);
        const bool intact = sql.isEmpty();

        TrainingStore store(file.path(), ledgerKey(), false, std::nullopt);
        QCOMPARE(store.olderRowsChecked().result(), intact);
        QCOMPARE(trustsWholeLedger(store), intact);
        if (intact) {
            QCOMPARE(awardAfterCheck(store, QStringLiteral("typing_round:after")), qint64(2));
        } else {
            // The check broke the seal: nothing is paid, and every later opening fails.
            QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, awardAfterCheck(store, QStringLiteral("typing_round:after")));
        }
        QCOMPARE(opensWithRowsIntact(file), intact);
    }

    // Between the first slice and the second: the rows of the first slice stay checked only
    // while nothing but this store's own appends changed the ledger.
    void changeBetweenSlices_data()
    {
        QTest::addColumn<QString>("otherConnection");
        QTest::addColumn<bool>("ownAward");
        QTest::addColumn<bool>("intact");
        QTest::newRow("nothing") << QString() << false << true;
        QTest::newRow("an award of this store's") << QString() << true << true;
        QTest::newRow("another connection's commit that changes no row")
            << QStringLiteral("UPDATE rewardState SET data=data WHERE key='policy'") << false << true;
        QTest::newRow("another connection edits a row already checked") << starsRaisedAt(1) << false << false;
        QTest::newRow("another connection edits a row not checked yet") << starsRaisedAt(3 * 4096 + 1) << false << false;
    }

    void changeBetweenSlices()
    {
        QFETCH(QString, otherConnection);
        QFETCH(bool, ownAward);
        QFETCH(bool, intact);
        TrainingFile file;
        fillSlicedLedger(file, slicedLedgerRows);

        TrainingStore store(file.path(), ledgerKey(), false, std::nullopt);
        // Queued behind the first slice: the second is queued when the first ends.
        std::atomic<bool> checkUnderWay = false;
        QFuture<void> between = store.queue().asyncRead([&](Database &) {
            checkUnderWay = !store.olderRowsChecked().isFinished();
            if (!otherConnection.isEmpty())
                file.executeOutsideStore(otherConnection);
        });
        const QFuture<qint64> paid = ownAward ? store.queue().asyncWrite([](Database &database) {
            return WalletLedger::grantLearningReward(QStringLiteral("typing_round:between"), Kind::typing, 2,
                                                     noonOfMarch(12), std::nullopt, database);
        })
                                              : QtFuture::makeReadyFuture(qint64(0));
        between.waitForFinished();
        QVERIFY(checkUnderWay);
        QCOMPARE(paid.result(), qint64(ownAward ? 2 : 0));

        QCOMPARE(store.olderRowsChecked().result(), intact);
        QCOMPARE(trustsWholeLedger(store), intact);
        QCOMPARE(opensWithRowsIntact(file), intact);
    }

    // The window's first read after the opening: the rules and the wallet with today's rows
    // and the balance, read while the check still runs.
    void readAfterTheOpeningGoesBetweenSlices()
    {
        constexpr int rows = 200000;
        TrainingFile file;
        fillSlicedLedger(file, rows);

        TrainingStore store(file.path(), ledgerKey(), false, std::nullopt);
        store.appliedRules();
        const WalletView view = store.walletView();
        // Neither waited for the worker's check nor made the check itself (which would trust
        // the whole ledger).
        const bool trustedAtOnce = trustsWholeLedger(store);
        QVERIFY(!store.olderRowsChecked().isFinished());
        QVERIFY(!trustedAtOnce);
        QCOMPARE(view.ledger.balance, qint64(rows));
        QVERIFY(view.dayEvents.isEmpty());

        QVERIFY(store.olderRowsChecked().result());
        QVERIFY(trustsWholeLedger(store));
    }
};

KIVORA_REGISTER_TEST(SlicedLedgerCheckTest)
#include "SlicedLedgerCheckTest.moc"
