/*
 * Exercises the reward report that a ledger store assembles from stored state, events and gift
 * orders, then the outbox and the day view over the same events. A test fills a fresh LedgerStore,
 * partly through the store's own calls and partly by writing inside ledger.write, and compares
 * what comes back. The report is a snapshot: removeReportedFromOutbox takes it as the list of what
 * may go, so it is read before the removal.
 */
#include "KivoraCore/Wallet/WalletEventID.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

// The instant and the day text are passed on separately, so they must be kept in step here. Hours
// are UTC: hour 20 on the 10th is already the 11th in Shanghai, yet the event carries 2024-03-10.
WalletEvent award(const QString &id, int dayOfMarch, int hour)
{
    const Date date = Date::fromDateTime(QDateTime(QDate(2024, 3, dayOfMarch), QTime(hour, 0), Qt::UTC));
    return ledgerEvent(id, Kind::typing, 1, date, QStringLiteral("2024-03-%1").arg(dayOfMarch, 2, 10, QLatin1Char('0')));
}

// Keeps list order, so a comparison checks sorting as well as membership.
QStringList idsOf(const QList<WalletEvent> &events)
{
    QStringList ids;
    for (const WalletEvent &event : events)
        ids.append(event.id);
    return ids;
}

} // namespace

class RewardReportTest : public QObject {
    Q_OBJECT

private slots:
    void storeWithoutRulesReportsTheDefaults()
    {
        LedgerStore ledger;
        // Clears the policy entry so that the report has no stored rules to read, whatever the
        // fixture set up.
        ledger.write([](Database &database) { RewardState::remove(RewardState::Key::policy, database); });
        const RewardReport report = ledger.store().rewardReport();
        QCOMPARE(report.revision, 0);
        QCOMPARE(report.generation, 0);
        QVERIFY(!report.appliedAt && !report.wish && !report.learningEdit && !report.viewingPause);
        QCOMPARE(report.catalog, std::optional(RewardRules().catalog()));
        QCOMPARE(report.cloudCatalog, report.catalog);
    }

    void reportCarriesTheWholeWallet()
    {
        LedgerStore ledger(true);
        RewardRules rules = sampleRules();
        ledger.write([&rules](Database &database) {
            // Revision 4 and generation 2 differ so that a mix-up of the two shows in the checks
            // below.
            RewardState::write(AppliedRewards{rules, 4, 2, Date(730000000)}, RewardState::Key::policy, database);
            WalletLedger::saveGiftOrder(sampleOrder(), database);
        });
        ledger.append(award("a", 10, 9));
        ledger.store().setWish(sampleGift().id);
        RewardCatalog local = rules.catalog();
        // The edit touches this price alone: the report must give the edited catalogue as catalog
        // and the unedited one as cloudCatalog.
        local.starPrice = 9;
        ledger.store().saveCatalogEdit(RewardCatalogEdit::between(rules.catalog(), local));
        const LearningRewardSettings family = rules.learningSettings();
        LearningRewardSettings changed = family;
        changed.typingCap = 5;
        ledger.store().saveLearningEdit(family, changed);

        const RewardReport report = ledger.store().rewardReport();
        QCOMPARE(idsOf(report.events), QStringList{"a"});
        QCOMPARE(report.orders.size(), 1);
        QCOMPARE(report.orders.at(0), sampleOrder());
        QCOMPARE(report.wish, std::optional(sampleGift().id));
        QCOMPARE(report.revision, 4);
        QCOMPARE(report.generation, 2);
        QCOMPARE(report.appliedAt, std::optional(Date(730000000)));
        QCOMPARE(report.catalog, std::optional(local));
        QCOMPARE(report.cloudCatalog, std::optional(rules.catalog()));
        QCOMPARE(report.learningEdit->settings, changed);
        // The pause comes from sampleRules(); nothing else in this test sets it.
        QCOMPARE(report.viewingPause->paused, true);
        QCOMPARE(report.viewingPause->revision, 7);
    }

    void pauseWithoutRevisionIsNotReported()
    {
        LedgerStore ledger;
        RewardRules rules = shanghaiRules();
        rules.paused = true;
        ledger.setRules(rules);
        QVERIFY(!ledger.store().rewardReport().viewingPause);
    }

    void giftOrdersWaitInTheOutboxUntilReported()
    {
        LedgerStore ledger;
        const QString orderEvent = WalletEventID::giftOrder(sampleOrder().id);
        ledger.append(award("a", 10, 9));
        ledger.append(ledgerEvent(orderEvent, Kind::order, 0, noonOfMarch(10), "2024-03-10"));
        // The set holds event ids, not order ids, and leaves out the typing award.
        QCOMPARE(ledger.store().pendingGiftOrderIDs(), QSet<QString>{orderEvent});

        const RewardReport report = ledger.store().rewardReport();
        // Appended after the snapshot, so it must survive the removal: three events went in, two
        // came before the report, one outbox row stays.
        ledger.append(award("later", 11, 9));
        ledger.store().removeReportedFromOutbox(report);
        QVERIFY(ledger.store().pendingGiftOrderIDs().isEmpty());
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox"), 1);
        // Acknowledging the same report again finds nothing left to remove.
        ledger.store().removeReportedFromOutbox(report);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox WHERE id='later'"), 1);
    }

    void ledgerViewIsNewestFirst()
    {
        LedgerStore ledger;
        ledger.append(award("morning", 10, 8));
        ledger.append(award("other day", 11, 8));
        ledger.append(award("earlier that morning", 10, 6));
        ledger.append(award("evening", 10, 20));
        // This day's events went in as 08:00, 06:00 and 20:00, so insertion order cannot pass for
        // time order.
        QCOMPARE(idsOf(ledger.store().walletEvents(QStringLiteral("2024-03-10")).result()),
                 (QStringList{"evening", "morning", "earlier that morning"}));
        QCOMPARE(idsOf(ledger.store().walletEvents(std::nullopt).result()),
                 (QStringList{"other day", "evening", "morning", "earlier that morning"}));
    }
};

KIVORA_REGISTER_TEST(RewardReportTest)
#include "RewardReportTest.moc"
