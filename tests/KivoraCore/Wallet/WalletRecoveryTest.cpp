/*
 * Exercises the repair of a damaged local ledger through recoverLocalWallet(). A typical test
 * damages rows with direct SQL, lets the store's own check notice it, runs the recovery at a fixed
 * time and reads back the events and the quarantine. An altered entry gets its old content back if
 * its recovery copy exists; otherwise it stays under its id with zero stars. A recovery that
 * changed something ends the ledger with a summary event, while a family wallet is refused.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

// Half an hour before midnight in Shanghai, so entries written by the recovery belong to
// 2024-03-12.
const Date recoveryTime = shanghai("2024-03-12T23:30:00");

// Date and day are fixed, so a restored entry can be compared as a whole with a freshly built one.
WalletEvent recoveredAward(const QString &id, qint64 stars)
{
    return ledgerEvent(id, Kind::typing, stars, noonOfMarch(10), QStringLiteral("2024-03-10"));
}

/// Rewrites a row's data behind the signing trigger, as a tampering tool would.
void alterStars(LedgerStore &ledger, const QString &id, qint64 stars)
{
    // The event is rebuilt completely, so more than the stars can change: a redeem entry of 11
    // March with -30 becomes a typing entry of 10 March with the new number.
    WalletEvent altered = recoveredAward(id, stars);
    ledger.write([&](Database &database) {
        database.execute("UPDATE rewardEvent SET data=? WHERE id=?", {Json::serialize(altered.toJson()), id});
    });
}

// Without this copy the recovery has nothing to restore an altered row from, which leads the test
// into the quarantine path.
void dropRecoveryCopy(LedgerStore &ledger, const QString &id)
{
    ledger.write([&](Database &database) { database.execute("DELETE FROM walletRecoveryCopy WHERE id=?", {id}); });
}

// Sets no mark by hand: the store's own check must discover the altered rows. Call it after the
// damage is done and before the recovery.
void markDamaged(LedgerStore &ledger)
{
    QCOMPARE(ledger.store().isLocalWalletIntact(), false);
}

// The list must not be empty, and the summary must be its last event. The id ends in a fresh UUID,
// so its form is checked instead of its value. A QVERIFY cannot be used in a function that returns
// a value, hence qFatal, which ends the whole run.
WalletEvent summaryOf(const QList<WalletEvent> &events)
{
    const WalletEvent summary = events.constLast();
    const QString prefix = QStringLiteral("local_wallet_recovery:");
    if (!summary.id.startsWith(prefix) || QUuid::fromString(summary.id.mid(prefix.size())).isNull())
        qFatal("no recovery summary at the end of the ledger");
    return summary;
}

qint64 quarantineRows(LedgerStore &ledger)
{
    return ledger.count("SELECT count(*) FROM walletQuarantine");
}

} // namespace

class WalletRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void intactLedgerOnlyLosesTheMark()
    {
        LedgerStore ledger;
        ledger.append(recoveredAward("a", 3));
        ledger.write([](Database &database) {
            RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
        });
        ledger.store().recoverLocalWallet(recoveryTime);
        // With nothing to repair, no summary is added either, so the ledger still holds exactly
        // one event.
        QCOMPARE(ledger.events(), QList<WalletEvent>{recoveredAward("a", 3)});
        QCOMPARE(quarantineRows(ledger), 0);
        // The mark's row is expected to be gone, not merely set to false.
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardState WHERE key='localWalletDamaged'"), 0);
    }

    void alteredRowComesBackFromItsRecoveryCopy()
    {
        LedgerStore ledger;
        ledger.append(recoveredAward("a", 3));
        alterStars(ledger, "a", 30);
        markDamaged(ledger);

        ledger.store().recoverLocalWallet(recoveryTime);
        const QList<WalletEvent> events = ledger.events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0), recoveredAward("a", 3));
        const WalletEvent summary = summaryOf(events);
        // One entry was repaired and none isolated, although the altered version is kept in
        // walletQuarantine. The second number therefore counts entries that could not be restored,
        // not quarantine rows.
        QCOMPARE(summary.note, QStringLiteral("家长在本机恢复账本，修复 1 条，隔离 0 条。"));
        QCOMPARE(summary.kind, Kind::security);
        QCOMPARE(summary.day, QStringLiteral("2024-03-12"));
        const auto kept = ledger.write([](Database &database) { return database.fetchAll("SELECT * FROM walletQuarantine"); });
        QCOMPARE(kept.size(), 1u);
        QCOMPARE(WalletEvent::fromJson(Json::parse(kept.at(0).blob("original"))).stars, 30);
        QCOMPARE(kept.at(0).date("found"), recoveryTime);
    }

    void unverifiableRowBecomesAZeroTicketEntry()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        ledger.append(recoveredAward("a", 3));
        ledger.append(recoveredAward("b", 2));
        alterStars(ledger, "a", 30);
        dropRecoveryCopy(ledger, "a");
        markDamaged(ledger);

        ledger.store().recoverLocalWallet(recoveryTime);
        const QList<WalletEvent> events = ledger.events();
        // The replaced "a", the untouched "b" and the summary. The replacement keeps its id and
        // place but takes the time of the recovery, and its 3 stars no longer count.
        QCOMPARE(events.size(), 3);
        // The family day of 23:30 in Shanghai is that day, under the rules in force.
        QCOMPARE(events.at(0), (WalletEvent{"a", Kind::security, recoveryTime, "2024-03-12", 0, 0,
                                            "原心愿券流水无法核实，已隔离", 0, std::nullopt}));
        QCOMPARE(events.at(1), recoveredAward("b", 2));
        QCOMPARE(summaryOf(events).note, QStringLiteral("家长在本机恢复账本，修复 0 条，隔离 1 条。"));
        QCOMPARE(quarantineRows(ledger), 1);
        // The ledger takes ticket-moving entries again.
        ledger.append(recoveredAward("c", 1));
        QCOMPARE(ledger.events().constLast(), recoveredAward("c", 1));
    }

    void neutralisedPurchaseCancelsOnlyAPendingOrder_data()
    {
        QTest::addColumn<GiftOrder::Status>("status");
        QTest::addColumn<GiftOrder::Status>("afterwards");
        QTest::addColumn<QString>("message");
        // A pending order is closed as returned and gets an explanation. A delivered one keeps its
        // status and its empty message, since the gift has already been handed over.
        QTest::newRow("pending") << GiftOrder::Status::pending << GiftOrder::Status::returned
                                 << QStringLiteral("原兑换流水已隔离，订单已取消，未额外退券。");
        QTest::newRow("delivered") << GiftOrder::Status::delivered << GiftOrder::Status::delivered << QString();
    }

    void neutralisedPurchaseCancelsOnlyAPendingOrder()
    {
        QFETCH(GiftOrder::Status, status);
        QFETCH(GiftOrder::Status, afterwards);
        QFETCH(QString, message);
        LedgerStore ledger;
        GiftOrder order = sampleOrder();
        order.status = status;
        // Starting without a message makes the delivered row meaningful: any text found afterwards
        // would come from the recovery.
        order.message.clear();
        // The entry's id is derived from the order's id, which ties the two together; with another
        // id the order would have no matching purchase.
        const QString purchaseID = WalletEventID::giftOrder(order.id);
        // These stars come first so that the purchase is covered: 40 - 30 leaves 10.
        ledger.append(recoveredAward("earned", 40));
        ledger.append(ledgerEvent(purchaseID, Kind::redeem, -30, noonOfMarch(11), "2024-03-11"));
        ledger.write([&](Database &database) { WalletLedger::saveGiftOrder(order, database); });
        alterStars(ledger, purchaseID, -1);
        dropRecoveryCopy(ledger, purchaseID);
        markDamaged(ledger);

        ledger.store().recoverLocalWallet(recoveryTime);
        const QList<GiftOrder> orders =
            ledger.write([](Database &database) { return WalletLedger::giftOrders(database); });
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.at(0).status, afterwards);
        QCOMPARE(orders.at(0).message, message);
        // The purchase stands second, behind "earned". It now moves nothing, neither the original
        // -30 nor the altered -1.
        QCOMPARE(ledger.events().at(1).stars, 0);
    }

    void signedRowUnderAWrongIDMovesToItsOwn()
    {
        LedgerStore ledger;
        ledger.append(recoveredAward("a", 3));
        // The id column is changed in both tables, but the stored event data still names "a". That
        // mismatch is the damage under test.
        ledger.write([](Database &database) {
            database.execute("UPDATE rewardEvent SET id='other' WHERE id='a'");
            database.execute("UPDATE rewardOutbox SET id='other' WHERE id='a'");
        });
        markDamaged(ledger);

        ledger.store().recoverLocalWallet(recoveryTime);
        const QList<WalletEvent> events = ledger.events();
        QCOMPARE(events.at(0), recoveredAward("a", 3));
        QCOMPARE(summaryOf(events).note, QStringLiteral("家长在本机恢复账本，修复 1 条，隔离 0 条。"));
        // The outbox row has to move back along with the ledger row, or the entry would stay
        // queued under an id that no longer exists in the ledger.
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox WHERE id='a'"), 1);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox WHERE id='other'"), 0);
    }

    void familyWalletIsRefusedAndLeftAsItWas()
    {
        // Built with true, unlike the stores in the other tests. The recovery then throws, even
        // though "a" has been altered and would be repaired in a local wallet.
        LedgerStore ledger(true);
        ledger.setRules(shanghaiRules(), 2);
        ledger.append(recoveredAward("a", 3));
        alterStars(ledger, "a", 30);
        QCOMPARE(test::pairingFailureOf([&] { ledger.store().recoverLocalWallet(recoveryTime); }),
                 QStringLiteral("家庭档案须按已确认的家庭账本核对。"));
        // The refusal comes before anything is set aside, so the quarantine is still empty.
        QCOMPARE(quarantineRows(ledger), 0);
    }
};

KIVORA_REGISTER_TEST(WalletRecoveryTest)
#include "WalletRecoveryTest.moc"
