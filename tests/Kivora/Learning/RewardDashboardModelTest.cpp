/*
 * Drives the reward page's model against a training store: picking minutes or a gift opens a
 * purchase, and confirming it runs an asynchronous check of the rules before tickets are spent or
 * the purchase is refused. A window fixture supplies the session, the store and the view state
 * that the dashboard works on, and init() builds both anew for each test. As confirm() can return
 * before the check has answered, tests wait for busy() to turn false before they look at the
 * message, the balance or the ledger. Most expected figures follow from the price of 2 tickets a
 * minute set in init().
 */
#include "Kivora/Learning/RewardDashboardModel.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/LearningTestMetatypes.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The minutes option of `minutes` on the page.
QVariantMap minutesOption(const RewardDashboardModel &dashboard, qint64 minutes)
{
    for (const QVariant &option : dashboard.minuteOptions()) {
        if (option.toMap().value("minutes").toLongLong() == minutes)
            return option.toMap();
    }
    // An amount that is not offered gives an empty map, whose "enabled" reads as false. Tests that
    // expect a disabled option therefore compare its status text too.
    return {};
}

/// A rules check that confirms the local rules, then waits `milliseconds` on the event
/// loop before it answers; `meanwhile` runs as the wait begins.
RewardRulesAssignment::Check slowCheck(ChildSession &session, int milliseconds, std::function<void()> meanwhile = {})
{
    // The captures live in the returned function and not in the coroutine's frame, so that
    // function and the session must outlast the wait. The child and the store are parameters taken
    // by value, which the frame keeps itself.
    return [&session, milliseconds, meanwhile](QUuid child,
                                               std::shared_ptr<TrainingStore> store) -> QCoro::Task<RewardRulesAssignment> {
        QCoro::Task<RewardRulesAssignment> local = RewardRulesAssignment::onThisComputer(session)(child, store);
        // The answer is settled before `meanwhile` runs, so whatever that changes is not reflected
        // in the assignment handed back.
        const RewardRulesAssignment assignment = co_await local;
        if (meanwhile)
            meanwhile();
        QTimer timer;
        timer.setSingleShot(true);
        // The timer must be running before it is awaited, as awaiting an inactive timer does not
        // wait. The caller has to keep the event loop turning, which the QTRY macros do.
        timer.start(milliseconds);
        co_await timer;
        co_return assignment;
    };
}

// Builds a check that fails by whatever `fail` throws.
RewardRulesAssignment::Check failingCheck(std::function<void()> fail)
{
    return [fail](QUuid, std::shared_ptr<TrainingStore>) -> QCoro::Task<RewardRulesAssignment> {
        fail();
        // This statement makes the lambda a coroutine, so an exception from fail() is kept in the
        // task and thrown where the task is awaited, not where the check is called. It is reached
        // only if fail() returns.
        co_return RewardRulesAssignment{};
    };
}

} // namespace

class RewardDashboardModelTest : public QObject {
    Q_OBJECT

private slots:
    // The paths are configured once, before the first fixture is built.
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        // The window comes first because the dashboard takes its session and view state from it.
        m_window = std::make_unique<RewardWindowFixture>();
        m_window->setStarPrice(2);
        makeDashboard(RewardRulesAssignment::onThisComputer(m_window->session()));
    }

    void cleanup()
    {
        // The dashboard goes first, as it was given the window's session and a pointer to its view
        // state.
        m_dashboard.reset();
        m_window.reset();
    }

    // With 10 tickets at 2 a minute: what each option costs and why it cannot be bought.
    void minutesOptionsAtTenTickets_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("accessibleValue");
        QTest::newRow("1") << qint64(1) << true << "" << "需 2 张券";
        // Five minutes cost exactly the 10 tickets at hand, so a balance that drops to zero is
        // allowed. Ten minutes cost 20 and are 10 short; twenty cost 40 and are 30 short.
        QTest::newRow("5") << qint64(5) << true << "" << "需 10 张券";
        QTest::newRow("10") << qint64(10) << false << "还差 10 张" << "需 20 张券，还差 10 张";
        QTest::newRow("20") << qint64(20) << false << "还差 30 张" << "需 40 张券，还差 30 张";
    }
    void minutesOptionsAtTenTickets()
    {
        QFETCH(qint64, minutes);
        QFETCH(bool, enabled);
        QFETCH(QString, status);
        QFETCH(QString, accessibleValue);
        m_window->adjust(10, QStringLiteral("认真练字"));
        const QVariantMap option = minutesOption(*m_dashboard, minutes);
        QCOMPARE(option.value("enabled").toBool(), enabled);
        QCOMPARE(option.value("status").toString(), status);
        QCOMPARE(option.value("accessibleValue").toString(), accessibleValue);
        // The most that can be bought is 10 tickets divided by 2 a minute, so 5 minutes.
        QCOMPARE(m_dashboard->minutesSubtitle(), QStringLiteral("每分钟 2 张心愿券 · 最多可兑 5 分钟"));
    }

    void bankRoomLimitsTheOptions()
    {
        RewardCatalog catalog = m_window->store().appliedRules().catalog();
        catalog.bankMinutes = 4;
        m_window->editCatalog(catalog);
        // 500 tickets would pay for 250 minutes, which leaves the room of 4 minutes in the bank as
        // the limit under test.
        m_window->adjust(500, QStringLiteral("期末考试"));
        QCOMPARE(m_dashboard->minutesSubtitle(), QStringLiteral("每分钟 2 张心愿券 · 最多可兑 4 分钟"));
        QVERIFY(minutesOption(*m_dashboard, 1).value("enabled").toBool());
        for (const qint64 minutes : {5, 10, 20}) {
            QVERIFY(!minutesOption(*m_dashboard, minutes).value("enabled").toBool());
            // The options of 5, 10 and 20 minutes are affordable here, so the reason given must be
            // the room and not missing tickets.
            QCOMPARE(minutesOption(*m_dashboard, minutes).value("status").toString(), QStringLiteral("超出可兑时长"));
        }
    }

    void pausedViewingBlocksEveryOptionButNotGifts()
    {
        m_window->addGift(QStringLiteral("拼图"), 5, 1);
        m_window->adjust(100, QStringLiteral("期末考试"));
        m_window->store().setLocalViewingPause(true, Date::now());
        // The pause was written straight to the store, so the model has to read it again before
        // the page can show it.
        m_window->model().refreshRewards();
        QCOMPARE(m_dashboard->blockReasonText(), QStringLiteral("家长暂停了观看"));
        QCOMPARE(m_dashboard->watchableText(), QStringLiteral("0:00:00"));
        for (const qint64 minutes : {1, 5, 10, 20}) {
            QVERIFY(!minutesOption(*m_dashboard, minutes).value("enabled").toBool());
            QCOMPARE(minutesOption(*m_dashboard, minutes).value("status").toString(), QStringLiteral("家长暂停了观看"));
        }
        // The gift costs 5 of the 100 tickets and one is in stock; the pause concerns viewing time
        // alone.
        QVERIFY(m_dashboard->giftRows().constFirst().toMap().value("canExchange").toBool());
    }

    // The child buys 5 minutes through the confirmation: the signed ledger holds the
    // purchase and the page shows it.
    void buyingMinutesLandsInTheSignedLedger()
    {
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(5);
        QVERIFY(m_dashboard->hasPurchase());
        QCOMPARE(m_dashboard->purchaseTitle(), QStringLiteral("视频观看时长 · 5 分钟"));
        // 5 minutes at 2 tickets cost 10, and 12 less 10 leaves 2.
        QCOMPARE(m_dashboard->purchaseCostText(), QStringLiteral("使用 10 张心愿券，兑换后还剩 2 张"));
        // Read before confirming, because the purchase is gone afterwards. The id of the ledger
        // event is derived from this request.
        const QUuid request = m_dashboard->purchase()->requestID;

        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        QVERIFY(!m_dashboard->hasPurchase());
        QCOMPARE(m_dashboard->message(), QStringLiteral("已兑换 5 分钟观看时长。"));

        // Read back through the store's signature check.
        const RewardReport report = m_window->store().rewardReport();
        // The report lists the newest event last, while the page's own lines, checked below, start
        // with the newest.
        const WalletEvent bought = report.events.constLast();
        QCOMPARE(bought.id, WalletEventID::redeem(request));
        QCOMPARE(bought.stars, -10);
        // 5 minutes are booked as 300 seconds.
        QCOMPARE(bought.seconds, 300);
        QCOMPARE(m_dashboard->balanceText(), QStringLiteral("2 张"));
        QCOMPARE(m_dashboard->bankedText(), QStringLiteral("0:05:00"));
        QCOMPARE(m_dashboard->ledgerLines().constFirst().toMap().value("id").toString(), bought.id);
    }

    void orderingAGiftLandsInTheSignedLedger()
    {
        const GiftItem gift = m_window->addGift(QStringLiteral("恐龙拼图"), 20, 1);
        m_window->adjust(30, QStringLiteral("期末考试"));
        // Gifts are named by their id as upper-case text without braces; QUuid writes lower case,
        // hence the conversion.
        m_dashboard->pickGift(gift.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(m_dashboard->purchaseTitle(), QStringLiteral("恐龙拼图"));
        QCOMPARE(m_dashboard->purchaseCostText(), QStringLiteral("使用 20 张心愿券，兑换后还剩 10 张"));
        const QUuid order = m_dashboard->purchase()->requestID;

        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        QCOMPARE(m_dashboard->message(), QStringLiteral("已兑换恐龙拼图，等待家长交付。"));
        const RewardReport report = m_window->store().rewardReport();
        QCOMPARE(report.orders.size(), 1);
        // The order takes over the id of the request, and its ledger event is derived from the
        // same id.
        QCOMPARE(report.orders.constFirst().id, order);
        QCOMPARE(report.events.constLast().id, WalletEventID::giftOrder(order));
        QCOMPARE(report.events.constLast().stars, -20);

        // The shop follows: sold out, the order listed as pending delivery.
        const QVariantMap row = m_dashboard->giftRows().constFirst().toMap();
        QCOMPARE(row.value("remainingText").toString(), QStringLiteral("剩余 0 件"));
        // The 10 tickets left would not pay for another gift at 20 either, but the text for sold
        // out takes precedence.
        QCOMPARE(row.value("exchangeText").toString(), QStringLiteral("已兑完"));
        QVERIFY(!row.value("canExchange").toBool());
        QCOMPARE(m_dashboard->orderCards().constFirst().toMap().value("statusText").toString(),
                 QStringLiteral("已兑换 · 待交付"));
    }

    // Once the parent settles the order, the top line no longer says it waits for delivery;
    // another order still waiting keeps its own line.
    void settledOrderLeavesTheMessageLine_data()
    {
        // Empty: delivered.
        QTest::addColumn<QString>("reason");
        QTest::newRow("delivered") << QString();
        QTest::newRow("refunded") << QStringLiteral("缺货");
    }

    void settledOrderLeavesTheMessageLine()
    {
        QFETCH(QString, reason);
        // The test table holds plain strings, so an empty reason is turned into "no refund
        // reason", which settles the order as delivered.
        const std::optional<QString> refundReason = reason.isEmpty() ? std::nullopt : std::optional(reason);
        const GiftItem puzzle = m_window->addGift(QStringLiteral("恐龙拼图"), 10, 1);
        const GiftItem ball = m_window->addGift(QStringLiteral("皮球"), 10, 1);
        // 30 tickets cover both orders of 10, so the second one is not refused for lack of
        // tickets.
        m_window->adjust(30, QStringLiteral("期末考试"));
        m_dashboard->pickGift(puzzle.id.toString(QUuid::WithoutBraces).toUpper());
        const QUuid first = m_dashboard->purchase()->requestID;
        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        m_dashboard->pickGift(ball.id.toString(QUuid::WithoutBraces).toUpper());
        const QUuid second = m_dashboard->purchase()->requestID;
        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        QCOMPARE(m_dashboard->message(), QStringLiteral("已兑换皮球，等待家长交付。"));

        // The earlier order is not the one the line speaks of.
        m_window->store().settleGiftOrder(first, refundReason, Date::now());
        // Settling goes directly to the store; the dashboard learns of it through this refresh.
        m_window->model().refreshRewards();
        QCOMPARE(m_dashboard->message(), QStringLiteral("已兑换皮球，等待家长交付。"));

        m_window->store().settleGiftOrder(second, refundReason, Date::now());
        m_window->model().refreshRewards();
        // The line may be cleared a little after the refresh returns, so the test waits for it.
        QTRY_COMPARE(m_dashboard->message(), QString());
    }

    void cancellingBuysNothing()
    {
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(1);
        m_dashboard->cancelPurchase();
        QVERIFY(!m_dashboard->hasPurchase());
        // The one event is the adjustment that gave the 12 tickets.
        QCOMPARE(m_window->store().rewardReport().events.size(), 1);
    }

    void changedPriceIsRefusedWithoutMovingTickets()
    {
        m_window->adjust(40, QStringLiteral("期末考试"));
        m_dashboard->pickMinutes(5);
        // The price rises between picking and confirming: the 5 minutes were offered for 10
        // tickets and now cost 15. The balance of 40 covers both, so the refusal can only come
        // from the changed price.
        m_window->setStarPrice(3);
        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        QCOMPARE(m_dashboard->message(), QStringLiteral("兑换价格已更新，请再确认一次。"));
        QVERIFY(!m_dashboard->hasPurchase());
        QCOMPARE(m_window->model().totals().balance, 40);
        // The page now offers the new price.
        QCOMPARE(minutesOption(*m_dashboard, 5).value("costText").toString(), QStringLiteral("需 15 张券"));
    }

    void balanceDroppedMeanwhileIsRefused()
    {
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(5);
        m_window->adjust(-4, QStringLiteral("乱扔玩具"));
        // The open purchase follows the current balance: 12 less 4 leaves 8, and 8 less the cost
        // of 10 is written as -2 instead of being held at zero.
        QCOMPARE(m_dashboard->purchaseCostText(), QStringLiteral("使用 10 张心愿券，兑换后还剩 -2 张"));
        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        QCOMPARE(m_dashboard->message(), QStringLiteral("余额或可兑时长不足。"));
        // Only the deduction of 4 has moved tickets; the refused purchase took none.
        QCOMPARE(m_window->model().totals().balance, 8);
    }

    void rulesThatCannotBeCheckedBuyNothing_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QString>("message");
        // A cloud failure is introduced by a sentence saying that no tickets were taken, followed
        // by the error's own text. A pairing failure is shown in its own words alone.
        QTest::newRow("cloud unreachable") << true << "暂时无法核对家庭规则，本次未扣券。请联网后重试。网络不可用。";
        QTest::newRow("pairing refusal") << false << "档案绑定已变化。";
    }
    void rulesThatCannotBeCheckedBuyNothing()
    {
        QFETCH(bool, cloud);
        QFETCH(QString, message);
        // Replaces the dashboard made in init(); the window with its store and session stays the
        // same.
        makeDashboard(failingCheck([cloud] {
            if (cloud)
                throw CloudError(CloudErrorCode::NetworkUnavailable, QStringLiteral("网络不可用。"));
            throw PairingFailure(QStringLiteral("档案绑定已变化。"));
        }));
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(1);
        m_dashboard->confirm();
        // A failed check must also end the busy state, or the page would stay blocked.
        QTRY_VERIFY(!m_dashboard->busy());
        QCOMPARE(m_dashboard->message(), message);
        QVERIFY(!m_dashboard->hasPurchase());
        QCOMPARE(m_window->model().totals().balance, 12);
    }

    void switchingChildWhileCheckingBuysNothingSilently()
    {
        ChildSession &session = m_window->session();
        // The child is deselected after confirm() has started the check and before the check
        // answers.
        makeDashboard(slowCheck(session, 20, [&session] { session.setSelected(std::nullopt); }));
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(1);
        m_dashboard->confirm();
        // Shows that the check is still waiting when confirm() returns; otherwise the switch would
        // not fall in the middle of it.
        QVERIFY(m_dashboard->busy());
        QTRY_VERIFY(!m_dashboard->busy());
        // The purchase is dropped without a message, since the child it was meant for is no longer
        // selected.
        QCOMPARE(m_dashboard->message(), QString());
        QVERIFY(!m_dashboard->hasPurchase());
        QCOMPARE(m_window->store().rewardReport().events.size(), 1);
    }

    void noSignedInChildLeavesTheSheetOpen()
    {
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(1);
        m_window->session().setSelected(std::nullopt);
        m_dashboard->confirm();
        // With no child selected, confirm() stops before any check begins. Unlike a switch during
        // the check, this keeps the purchase open.
        QVERIFY(!m_dashboard->busy());
        QVERIFY(m_dashboard->hasPurchase());
    }

    void confirmingTwiceBuysOnce()
    {
        // The wait of 20 milliseconds keeps the first confirmation under way when the second one
        // arrives.
        makeDashboard(slowCheck(m_window->session(), 20));
        m_window->adjust(12, QStringLiteral("认真练字"));
        m_dashboard->pickMinutes(1);
        m_dashboard->confirm();
        m_dashboard->confirm();
        QTRY_VERIFY(!m_dashboard->busy());
        const QList<WalletEvent> events = m_window->store().rewardReport().events;
        // One event is the adjustment and one the purchase; a second purchase would make three
        // events and leave 8 tickets instead of 10.
        QCOMPARE(events.size(), 2);
        QCOMPARE(m_window->model().totals().balance, 10);
    }

    void wishMovesToTheChosenGift()
    {
        const GiftItem kite = m_window->addGift(QStringLiteral("风筝"), 50, 2);
        const GiftItem ball = m_window->addGift(QStringLiteral("足球"), 20, 1);
        m_window->adjust(30, QStringLiteral("期末考试"));
        // There is no card until a wish has been chosen.
        QVERIFY(m_dashboard->wishCard().isEmpty());
        const QString kiteID = kite.id.toString(QUuid::WithoutBraces).toUpper();
        m_dashboard->chooseWish(kiteID);
        QCOMPARE(m_dashboard->message(), QString());
        QCOMPARE(m_dashboard->wishCard().value("name").toString(), QStringLiteral("心愿 · 风筝"));
        // The progress is the balance measured against the price: 30 of 50 tickets, so 20 are
        // missing.
        QCOMPARE(m_dashboard->wishCard().value("value").toDouble(), 30.0);
        QCOMPARE(m_dashboard->wishCard().value("total").toDouble(), 50.0);
        QCOMPARE(m_dashboard->wishCard().value("text").toString(), QStringLiteral("还差 20 张心愿券"));
        QVERIFY(m_dashboard->giftRows().at(0).toMap().value("isWish").toBool());

        m_dashboard->chooseWish(ball.id.toString(QUuid::WithoutBraces).toUpper());
        // The ball costs 20 and the balance is 30, so the card says the tickets suffice.
        QCOMPARE(m_dashboard->wishCard().value("text").toString(), QStringLiteral("心愿券攒够了，可以兑换"));
        // Choosing the ball takes the mark off the kite. The rows stand in the order in which the
        // gifts were added.
        QVERIFY(!m_dashboard->giftRows().at(0).toMap().value("isWish").toBool());
        QCOMPARE(m_dashboard->giftRows().at(1).toMap().value("wishText").toString(), QStringLiteral("当前心愿"));
    }

    // The page makes its dashboard by itself: it confirms with the check the program handed
    // in, over the program's session, and a gift the family confirmed asks for a sync pass.
    void thePagesDashboardConfirmsWithTheProgramsCheck()
    {
        // The dashboard below is built without a session and uses the shared one, so the window
        // has to be set up over that same session.
        RewardWindowFixture window(&ChildSession::shared());
        QList<QUuid> asked;
        int syncs = 0;
        RewardDashboardModel::setProgramServices(
            {[&asked](QUuid child, std::shared_ptr<TrainingStore> store) -> QCoro::Task<RewardRulesAssignment> {
                 asked.append(child);
                 // The answer repeats the store's own rules and current revision, so nothing
                 // appears to have changed since the gift was picked.
                 co_return RewardRulesAssignment{store->appliedRules(), 0, store->rewardReport().revision, true};
             },
             [&syncs] { ++syncs; }});
        // The services are shared by the whole program and refer to this test's local variables.
        // The guard removes them even when a failed comparison returns early, and before those
        // variables are gone.
        const auto uninstall = qScopeGuard([] { RewardDashboardModel::setProgramServices({}); });
        const GiftItem gift = window.addGift(QStringLiteral("恐龙拼图"), 20, 1);
        window.adjust(30, QStringLiteral("期末考试"));

        RewardDashboardModel dashboard;
        dashboard.setViewState(&window.state);
        dashboard.pickGift(gift.id.toString(QUuid::WithoutBraces).toUpper());
        dashboard.confirm();
        QTRY_VERIFY(!dashboard.busy());
        QCOMPARE(dashboard.message(), QStringLiteral("已兑换恐龙拼图，等待家长交付。"));
        // The check ran exactly once, and for the child of this window.
        QCOMPARE(asked, QList<QUuid>{window.child()});
        QCOMPARE(syncs, 1);
        QCOMPARE(window.model().totals().balance, 10);
    }

private:
    // Builds a dashboard around the given check and drops any earlier one. The window must already
    // exist, and until the view state is set the dashboard has nothing to show.
    void makeDashboard(RewardRulesAssignment::Check check)
    {
        m_dashboard = std::make_unique<RewardDashboardModel>(m_window->session(), std::move(check), nullptr);
        m_dashboard->setViewState(&m_window->state);
    }

    // Declared before the dashboard so that it is destroyed after it, should cleanup() not have
    // run.
    std::unique_ptr<RewardWindowFixture> m_window;
    std::unique_ptr<RewardDashboardModel> m_dashboard;
};

KIVORA_REGISTER_TEST(RewardDashboardModelTest)

#include "RewardDashboardModelTest.moc"
