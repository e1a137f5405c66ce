/*
 * Checks how a wallet ledger is brought into line with a report confirmed by the cloud. Each test
 * fills a LedgerStore, hands a report to reconcile() and compares the ledger's events and the
 * walletQuarantine table with what is expected. Both sides are built with reconciledAward(), so
 * two entries with the same id differ at most in their stars. The last two tests make the call
 * throw and check that the stored rows stay as they were.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

// This one time is passed to every check, so the tests can expect it exactly as the quarantine
// time and as the date of the check entry.
const Date checkTime = shanghai("2024-03-12T08:00:00");

// Kind, date and day are fixed, which leaves id and stars as the sole source of a mismatch.
WalletEvent reconciledAward(const QString &id, qint64 stars)
{
    return ledgerEvent(id, Kind::typing, stars, noonOfMarch(10), QStringLiteral("2024-03-10"));
}

RewardReport reportOf(const QList<WalletEvent> &events)
{
    RewardReport report;
    report.events = events;
    return report;
}

void reconcile(LedgerStore &ledger, const QList<WalletEvent> &confirmed)
{
    ledger.store().checkWalletAgainstCloud(reportOf(confirmed), checkTime);
}

} // namespace

class WalletReconciliationTest : public QObject {
    Q_OBJECT

private slots:
    void agreeingLedgerIsLeftAlone()
    {
        LedgerStore ledger;
        ledger.append(reconciledAward("a", 3));
        ledger.append(reconciledAward("local-only", 1));
        reconcile(ledger, {reconciledAward("a", 3)});
        QCOMPARE(ledger.events(), (QList<WalletEvent>{reconciledAward("a", 3), reconciledAward("local-only", 1)}));
        QCOMPARE(ledger.count("SELECT count(*) FROM walletQuarantine"), 0);
    }

    void differingEntryIsReplacedByTheFamilysCopy()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(), 2);
        ledger.append(reconciledAward("a", 9));
        ledger.append(reconciledAward("kept", 1));
        // The three cases meet here: "a" is stored with 9 stars but confirmed with 3, "kept"
        // exists in the ledger alone, and "missing" exists in the report alone.
        reconcile(ledger, {reconciledAward("a", 3), reconciledAward("missing", 2)});

        const QList<WalletEvent> events = ledger.events();
        QCOMPARE(events.size(), 4);
        // The corrected "a" is expected behind the untouched "kept", not in its old first place;
        // the added entry and the check entry follow.
        QCOMPARE(events.at(0), reconciledAward("kept", 1));
        QCOMPARE(events.at(1), reconciledAward("a", 3));
        QCOMPARE(events.at(2), reconciledAward("missing", 2));
        const WalletEvent check = events.at(3);
        QVERIFY(check.id.startsWith(QStringLiteral("wallet_check:")));
        // The prefix "wallet_check:" is 13 characters long, so mid(13) leaves the bare UUID.
        QCOMPARE(QUuid::fromString(check.id.mid(13)).isNull(), false);
        QCOMPARE(check.id.mid(13), check.id.mid(13).toUpper());
        // The UUID differs from run to run, so the id is taken from the entry itself; the other
        // members are compared with fixed values, and the 2 matches the number given to
        // setRules().
        QCOMPARE(check, (WalletEvent{check.id, Kind::security, checkTime, "2024-03-12", 0, 0,
                                     "账本完整性异常，已按云端确认记录核对", 2, std::nullopt}));

        const auto quarantined = ledger.write([](Database &database) {
            return database.fetchAll("SELECT id, original, signature, found FROM walletQuarantine");
        });
        QCOMPARE(quarantined.size(), 1u);
        QCOMPARE(quarantined.at(0).text("id"), QStringLiteral("a"));
        // The quarantine keeps the ledger's own version with 9 stars, not the confirmed 3.
        QCOMPARE(WalletEvent::fromJson(Json::parse(quarantined.at(0).blob("original"))).stars, 9);
        QCOMPARE(quarantined.at(0).blob("signature").size(), 32);
        QCOMPARE(quarantined.at(0).date("found"), checkTime);
        // The replaced entry, the added entry and the check entry are in the outbox. The query
        // does not look for "kept".
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox WHERE id IN ('a','missing') OR id LIKE 'wallet_check:%'"),
                 3);
    }

    void changedRowIsQuarantinedAndRestored()
    {
        LedgerStore ledger;
        ledger.append(reconciledAward("a", 3));
        ledger.file().rewriteStoredStars(3, 30);
        reconcile(ledger, {reconciledAward("a", 3)});
        QCOMPARE(ledger.events().at(0), reconciledAward("a", 3));
        // The original column is cast to text for the search. Finding 30 shows that the changed
        // content was kept, while the ledger is back at 3.
        QCOMPARE(ledger.count("SELECT count(*) FROM walletQuarantine WHERE instr(CAST(original AS TEXT), '\"stars\":30')"),
                 1);
    }

    void repeatedIDInTheReportChangesNothing()
    {
        LedgerStore ledger;
        ledger.append(reconciledAward("a", 9));
        try {
            // Both copies of "a" are identical, so the refusal rests on the repeated id and not on
            // conflicting contents.
            reconcile(ledger, {reconciledAward("a", 3), reconciledAward("b", 1), reconciledAward("a", 3)});
            // Reached only when nothing was thrown.
            QFAIL("a report with a repeated id was accepted");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("云端钱包中有重复流水。"));
        }
        QCOMPARE(ledger.events(), QList<WalletEvent>{reconciledAward("a", 9)});
        QCOMPARE(ledger.count("SELECT count(*) FROM walletQuarantine"), 0);
    }

    void damagedWalletRefusesTicketsAndRollsBack()
    {
        LedgerStore ledger;
        ledger.append(reconciledAward("a", 9));
        ledger.write([](Database &database) {
            RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
        });
        // The stored 9 and the confirmed 3 disagree, so there is a correction to make, yet the
        // damage mark set above makes the call throw.
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, reconcile(ledger, {reconciledAward("a", 3)}));
        QCOMPARE(ledger.count("SELECT count(*) FROM walletQuarantine"), 0);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 1);
    }
};

KIVORA_REGISTER_TEST(WalletReconciliationTest)
#include "WalletReconciliationTest.moc"
