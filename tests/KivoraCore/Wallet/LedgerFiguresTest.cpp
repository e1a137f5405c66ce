/*
 * Builds a small signed wallet, changes it through the store or behind its back, and compares what
 * the running figures yield with totals counted over the full list of events. Each case starts
 * from openWithHistory, which leaves a balance of 30 tickets dated the day before the one being
 * viewed. From there one group of tests acts through the store and expects the figures to keep
 * pace, while another edits the closed database and expects the edit to be ignored or the wallet
 * to be refused. The order of closing, editing and reopening matters, because the check that
 * follows an opening is what seals the figures again.
 */
#include "KivoraCore/Wallet/SealedLedgerFigures.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

// The ledger's sealed running figures: what the settle of a watched second, a purchase and
// the reward player read instead of every row. They must give what the whole ledger gives,
// and a change made outside the program must not make them say anything else.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

// The history sits on a different day from the Wednesday the tests view, so a balance summed from
// that day's events alone would miss it.
const QString tuesday = QStringLiteral("2024-03-12");

/// A wallet with older history: 40 tickets earned on the Tuesday before, 10 of them spent.
void earnTheDayBefore(TrainingStore &store)
{
    store.queue().write([](Database &database) {
        WalletLedger::append(ledgerEvent(QStringLiteral("typing_round:A"), Kind::typing, 40,
                                         shanghai("2024-03-12T10:00:00"), tuesday),
                             database);
        WalletLedger::append(ledgerEvent(QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9"), Kind::redeem,
                                         -10, shanghai("2024-03-12T10:05:00"), tuesday, 600),
                             database);
    });
}

// Returns a store whose ledger holds 40 - 10 = 30 tickets. The inner block closes the first store
// before the second opening, since the figures are sealed by the check that follows an opening.
std::unique_ptr<TrainingStore> openWithHistory(const TrainingFile &file)
{
    {
        const auto store = file.open();
        store->queue().write([](Database &database) {
            // The rules go in before any event. The 1 and 0 stored beside them come back as
            // revision 1 and generation 0 in the wallet view test.
            RewardState::write(AppliedRewards{shanghaiRules(), 1, 0, std::nullopt}, RewardState::Key::policy, database);
        });
        earnTheDayBefore(*store);
    }
    // The worker's check of every row after the opening seals the figures of the rows it found.
    return file.open();
}

// Under these rules a minute costs one ticket: 5 minutes take the balance from 30 to 25, and 20
// minutes take it to 10. Each call makes a fresh id, so two calls stand for two separate
// purchases.
void buyMinutes(TrainingStore &store, qint64 minutes, Date date)
{
    store.redeemMinutes(minutes, QUuid::createUuid(), 0, 1, std::nullopt, false, date);
}

/// What each case does to the wallet after the older history.
void act(const QString &scenario, TrainingStore &store)
{
    // An empty scenario matches no branch and leaves the older history as it is.
    const Date afternoon = wednesdayAfternoon();
    if (scenario == QLatin1String("award")) {
        store.queue().write([&](Database &database) {
            WalletLedger::grantLearningReward(QStringLiteral("typing_round:B"), Kind::typing, 5, afternoon, std::nullopt,
                                              database);
        });
    } else if (scenario == QLatin1String("purchase")) {
        buyMinutes(store, 5, afternoon);
    } else if (scenario == QLatin1String("settle")) {
        // The purchase comes first so that there are bought minutes to watch. Recording the 120
        // seconds costs no tickets, so the balance stays at 25.
        buyMinutes(store, 5, afternoon);
        store.recordWatch(120, QUuid::createUuid(), 1, afternoon);
    } else if (scenario == QLatin1String("day boundary")) {
        // One session reports twice, on Tuesday evening and on Wednesday afternoon, so the figures
        // have to keep the watched time of two family days apart.
        const QUuid session = QUuid::createUuid();
        store.recordWatch(30, session, 1, shanghai("2024-03-12T20:59:00"));
        store.recordWatch(45, session, 2, afternoon);
    } else if (scenario == QLatin1String("parent pause")) {
        store.setLocalViewingPause(true, afternoon);
    } else if (scenario == QLatin1String("parent deduction")) {
        store.localAdjustment(-7, QStringLiteral("没有收拾玩具"), QUuid::createUuid(), afternoon);
    }
}

ViewingState viewingAt(Date date, TrainingStore &store)
{
    return store.read([date](Database &database) { return WalletLedger::viewingState(date, database); });
}

// Tells whether the stored figures are accepted, not merely present: read gives an empty optional
// once the ledger's seal is broken, even if nobody touched the figures themselves.
bool figuresSealed(TrainingStore &store)
{
    return store.read([](Database &database) { return SealedLedgerFigures::read(database).has_value(); });
}

// Goes through viewingState, which counts the verified rows when the figures are not accepted. It
// therefore gives a balance even where figuresSealed would be false, and a test that needs the
// figures themselves must ask for both.
qint64 sealedBalance(TrainingStore &store)
{
    return viewingAt(wednesdayAfternoon(), store).totals().balance;
}

} // namespace

class LedgerFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void figuresGiveWhatTheWholeLedgerGives_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("balance");
        // Expected balances start from 40 - 10 = 30: the award adds 5, the purchase takes 5 and
        // the deduction takes 7. Watching and pausing move no tickets.
        QTest::newRow("older history only") << QString() << qint64(30);
        QTest::newRow("award") << QStringLiteral("award") << qint64(35);
        QTest::newRow("purchase") << QStringLiteral("purchase") << qint64(25);
        QTest::newRow("settle") << QStringLiteral("settle") << qint64(25);
        QTest::newRow("day boundary") << QStringLiteral("day boundary") << qint64(30);
        QTest::newRow("parent pause") << QStringLiteral("parent pause") << qint64(30);
        QTest::newRow("parent deduction") << QStringLiteral("parent deduction") << qint64(23);
    }

    void figuresGiveWhatTheWholeLedgerGives()
    {
        QFETCH(QString, scenario);
        QFETCH(qint64, balance);
        TrainingFile file;
        const auto store = openWithHistory(file);
        act(scenario, *store);

        const Date afternoon = wednesdayAfternoon();
        const ViewingState state = viewingAt(afternoon, *store);
        const QList<WalletEvent> everything = store->read([](Database &database) { return WalletLedger::events(database); });
        // Asserted before the comparisons, because viewingState would give the same totals by
        // counting the rows, and the test would then say nothing about the figures.
        QVERIFY(figuresSealed(*store));
        QCOMPARE(state.day, wednesday);
        QCOMPARE(state.totals(), WalletTotals(everything, wednesday));
        QCOMPARE(state.totals().balance, balance);
        const RewardRules rules = store->appliedRules();
        // The state carries the day's events rather than the whole ledger, and they must still be
        // enough to reach the same decision on whether viewing is blocked.
        QCOMPARE(WalletEvent::viewingBlockReason(state.dayEvents, rules, false, afternoon),
                 WalletEvent::viewingBlockReason(everything, rules, false, afternoon));
        // The figures sealed as the events were appended hold after the next opening too.
        const auto reopened = file.open();
        QVERIFY(figuresSealed(*reopened));
        QCOMPARE(viewingAt(afternoon, *reopened).totals(), WalletTotals(everything, wednesday));
    }

    void figuresChangedOutsideCountForNothing_data()
    {
        QTest::addColumn<QString>("script");
        // The replacement relies on the history's balance being exactly 30 and on it being stored
        // as a quoted string; a change to either means changing this script too.
        QTest::newRow("balance raised")
            << QStringLiteral("UPDATE ledgerFigures SET data=CAST(replace(CAST(data AS TEXT),'\"balance\":\"30\"',"
                              "'\"balance\":\"3000\"') AS BLOB);");
        QTest::newRow("removed") << QStringLiteral("DELETE FROM ledgerFigures;");
        QTest::newRow("table dropped") << QStringLiteral("DROP TABLE ledgerFigures;");
        QTest::newRow("not JSON") << QStringLiteral("UPDATE ledgerFigures SET data=x'00ff';");
    }

    void figuresChangedOutsideCountForNothing()
    {
        QFETCH(QString, script);
        TrainingFile file;
        openWithHistory(file).reset();
        runSqliteScript(file, script);

        const auto store = file.open();
        // Counted over every verified row instead, until the worker seals them again.
        QCOMPARE(sealedBalance(*store), 30);
        // A purchase writes new figures, so it must start from the true 30 and end at 25. Had the
        // raised balance been believed, the result would be 2995.
        buyMinutes(*store, 5, wednesdayAfternoon());
        QCOMPARE(sealedBalance(*store), 25);
    }

    void figuresOfAnEarlierLedgerPutBackCountForNothing()
    {
        TrainingFile file;
        openWithHistory(file).reset();
        // The lambda runs at once and its store closes on return. The bytes it keeps are figures
        // the program itself wrote for a balance of 30, so they are genuine but out of date after
        // the next purchase.
        const auto earlier = [&file] {
            const auto store = file.open();
            return store->read([](Database &database) {
                return database.fetchScalar<QByteArray>(QStringLiteral("SELECT data FROM ledgerFigures"));
            });
        }();
        {
            const auto store = file.open();
            buyMinutes(*store, 20, wednesdayAfternoon());
            QCOMPARE(sealedBalance(*store), 10);
        }
        // Bound as a parameter so that the old bytes return exactly as they were read.
        file.executeOutsideStore(QStringLiteral("UPDATE ledgerFigures SET data=?"), {earlier});

        const auto store = file.open();
        // The worker's check of every row counted them again.
        QVERIFY(figuresSealed(*store));
        // The figures put back say 30, while the rows say 30 - 20 = 10.
        QCOMPARE(sealedBalance(*store), 10);
    }

    void olderRowChangedIsStillFound()
    {
        TrainingFile file;
        openWithHistory(file).reset();
        // The Tuesday award's stars raised in place, its signature left as it was: the
        // opening trusts the rows under its checkpoint, its worker's check of every row does not.
        file.rewriteStoredStars(40, 4000);

        // Constructed directly because file.open() throws for this ledger, as the last line shows.
        // Waiting on result() lets the worker finish before the purchase is tried; without the
        // wait the purchase could run ahead of the check.
        const auto store = std::make_unique<TrainingStore>(file.path(), ledgerKey(), false, std::nullopt, false);
        QVERIFY(!store->olderRowsChecked().result());
        // The worker broke the seal: no purchase goes by the sealed figures.
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, buyMinutes(*store, 5, wednesdayAfternoon()));
        QVERIFY(!figuresSealed(*store));
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, file.open());
    }

    void walletViewReadsTheLatestEntriesAndAParentsLatestReward()
    {
        TrainingFile file;
        const auto store = openWithHistory(file);
        const Date afternoon = wednesdayAfternoon();
        // Both adjustments are dated Tuesday while the view is taken on Wednesday, so the latest
        // one has to be found outside the viewed day. The later deduction of 2 must win over the
        // earlier reward of 3.
        store->localAdjustment(3, QStringLiteral("整理书桌"), QUuid::createUuid(), shanghai("2024-03-12T18:00:00"));
        store->localAdjustment(-2, QStringLiteral("没有按时睡觉"), QUuid::createUuid(), shanghai("2024-03-12T21:00:00"));
        store->queue().write([afternoon](Database &database) {
            WalletLedger::setContinuousViewingPause(true, afternoon, database);
            // Sixty awards follow the adjustments and the pause, so looking through just a few of
            // the newest rows would not reach either of them.
            for (int award = 0; award < 60; ++award) {
                WalletLedger::append(ledgerEvent(QStringLiteral("typing_round:%1").arg(award), Kind::typing, 1,
                                                 afternoon, wednesday),
                                     database);
            }
        });

        const WalletView view =
            store->read([afternoon](Database &database) { return WalletLedger::walletView(afternoon, database); });
        const QList<WalletEvent> everything = store->read([](Database &database) { return WalletLedger::events(database); });
        QVERIFY(view.latestAdjustment);
        QCOMPARE(view.latestAdjustment->stars, -2);
        QVERIFY(view.latestCatalogChange);
        QCOMPARE(view.latestCatalogChange->note, QStringLiteral("家长持续暂停观看"));
        // The expected entries are the tail of the full event list, in the same order, so the view
        // may neither reverse nor skip any.
        QCOMPARE(view.latestEntries, everything.mid(everything.size() - WalletView::latestEntryLimit));
        QCOMPARE(view.totals(), WalletTotals(everything, wednesday));
        QCOMPARE(view.generation, 0);
        QCOMPARE(view.revision, 1);
    }

    void repairsLeaveNoFiguresBehind()
    {
        TrainingFile file;
        openWithHistory(file).reset();
        file.rewriteStoredStars(40, 4000);
        // The final true lets the damaged wallet open for repair, where a plain file.open() would
        // throw.
        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QVERIFY(!store->isLocalWalletIntact());

        store->recoverLocalWallet(shanghai("2024-03-13T20:00:00"));
        const QList<WalletEvent> everything = store->read([](Database &database) { return WalletLedger::events(database); });
        // Compared with whatever events the repair left, not with a fixed balance. Figures
        // surviving from before the repair would show here as a difference from those events.
        QCOMPARE(viewingAt(wednesdayAfternoon(), *store).totals(), WalletTotals(everything, wednesday));
        // Sealed again by the next opening's check of every row.
        const auto reopened = file.open();
        QVERIFY(figuresSealed(*reopened));
        QCOMPARE(viewingAt(wednesdayAfternoon(), *reopened).totals(), WalletTotals(everything, wednesday));
    }
};

KIVORA_REGISTER_TEST(LedgerFiguresTest)
#include "LedgerFiguresTest.moc"
