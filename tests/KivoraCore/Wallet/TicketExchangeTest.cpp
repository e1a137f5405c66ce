/*
 * Checks spending tickets against a real store: minutes bought into the bank, gifts ordered, and a
 * parent delivering or refunding an order. Each test builds a ShopLedger, which sets rules and
 * appends one typing award as the opening balance, then calls the store through helpers that turn
 * a refusal into its message and a success into an empty string. The tests then compare the
 * ledger's events, its orders and a balance recomputed from those events. That first award counts
 * as an event, so a ledger where nothing was bought holds one event and an accepted purchase makes
 * two.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

// The moment and the day string are both stored in an event, so these two must name the same
// Wednesday. Purchases made at this time fall outside the rest hours that one refusal row tests.
const Date exchangeAfternoon = wednesdayAfternoon();
const QString exchangeDay = wednesday;
const QString settingsChanged = QStringLiteral("家庭设置已变化，请重新确认。");

// Only the stock differs from sampleGift(). The default of 2 is what ShopLedger puts into the
// rules, so an order for puzzle() matches the gift on offer, while puzzle(6) does not.
GiftItem puzzle(qint64 stock = 2)
{
    GiftItem gift = sampleGift();
    gift.stock = stock;
    return gift;
}

/// A local child's wallet with Shanghai rules (revision 1, price 2 a minute) and `tickets`.
class ShopLedger : public LedgerStore {
public:
    // The default generation 0 is also what buyMinutes() sends by default and what order() always
    // sends, so a test meets a generation mismatch only if it asks for one.
    explicit ShopLedger(qint64 tickets = 100, bool family = false, qint64 generation = 0) : LedgerStore(family)
    {
        RewardRules rules = shanghaiRules();
        rules.starPrice = 2;
        rules.gifts = {puzzle()};
        setRules(rules, generation);
        append(ledgerEvent("typing_round:A", Kind::typing, tickets, exchangeAfternoon, exchangeDay));
    }

    // Summed again from the stored events at each call, so it reflects what was really written to
    // the ledger.
    qint64 balance() { return WalletTotals(events(), exchangeDay).balance; }

    // The defaults agree with the rules set in the constructor: revision 1 and a price of 2. A
    // test overrides just the argument it wants refused. A null price stands for a purchase that
    // states no price.
    QString buyMinutes(qint64 minutes, const QUuid &request = QUuid::createUuid(), qint64 generation = 0,
                       qint64 revision = 1, std::optional<qint64> price = 2, Date date = exchangeAfternoon)
    {
        return test::pairingFailureOf([&] {
            store().redeemMinutes(minutes, request, generation, revision, price, true, date);
        });
    }

    QString order(const GiftItem &gift, const QUuid &id = QUuid::createUuid(), qint64 revision = 1)
    {
        return test::pairingFailureOf([&] { store().orderGift(gift, id, 0, revision, exchangeAfternoon); });
    }

    QList<GiftOrder> orders()
    {
        return write([](Database &database) { return WalletLedger::giftOrders(database); });
    }
};

} // namespace

// Lets QtTest carry a GiftItem as a data column in giftRefusals. The macro has to stand at global
// scope, which is why the unnamed namespace closes before it and opens again after.
Q_DECLARE_METATYPE(kivora::GiftItem)

namespace {

class TicketExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void minutesGoIntoTheBank()
    {
        ShopLedger ledger;
        const QUuid request = QUuid::fromString(QStringLiteral("0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9"));
        QCOMPARE(ledger.buyMinutes(5, request), QString());
        const WalletEvent bought = ledger.events().constLast();
        // Five minutes at 2 tickets cost 10, hence -10 stars, and the bank gains 5 * 60 = 300
        // seconds. The event id is built from the request's UUID, which is how a repeated request
        // can be recognised.
        QCOMPARE(bought, (WalletEvent{"redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9", Kind::redeem, exchangeAfternoon, exchangeDay, -10,
                                      300, "兑换 5 分钟", 0, std::nullopt}));
        // The same request again changes nothing; after the rules changed it is refused first.
        QCOMPARE(ledger.buyMinutes(5, request), QString());
        QCOMPARE(ledger.balance(), 90);
        ledger.write([](Database &database) {
            AppliedRewards newer = WalletLedger::appliedRewards(database);
            newer.revision = 2;
            RewardState::write(newer, RewardState::Key::policy, database);
        });
        // The revision is tested before the repeated request is recognised: a request already paid
        // for is still refused once the rules are at revision 2, and no event is added.
        QCOMPARE(ledger.buyMinutes(5, request), settingsChanged);
        QCOMPARE(ledger.events().size(), 2);
    }

    void minuteRefusals_data()
    {
        QTest::addColumn<qint64>("tickets");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<std::optional<qint64>>("price");
        QTest::addColumn<Date>("date");
        QTest::addColumn<QString>("refusal");
        const std::optional<qint64> shown = 2;
        QTest::newRow("other revision") << qint64(100) << qint64(5) << qint64(2) << shown << exchangeAfternoon << settingsChanged;
        QTest::newRow("price changed") << qint64(100) << qint64(5) << qint64(1) << std::optional<qint64>(1) << exchangeAfternoon
                                       << QStringLiteral("兑换价格已更新，请再确认一次。");
        // With no tickets both refusals would apply. The expected message shows that the rest time
        // is tested first.
        QTest::newRow("rest time, before the balance") << qint64(0) << qint64(5) << qint64(1) << shown
                                                        << shanghai("2024-03-13T22:30:00")
                                                        << QStringLiteral("现在是休息时间");
        QTest::newRow("no minutes") << qint64(100) << qint64(0) << qint64(1) << shown << exchangeAfternoon
                                    << QStringLiteral("余额或可兑时长不足。");
        // Five minutes cost 10 tickets, one more than the 9 in the wallet.
        QTest::newRow("more than the tickets pay") << qint64(9) << qint64(5) << qint64(1) << shown << exchangeAfternoon
                                                   << QStringLiteral("余额或可兑时长不足。");
        // 31 minutes cost 62 of 1000 tickets, so the balance is ample and the refusal can come
        // only from the minutes still allowed that day.
        QTest::newRow("more than today allows") << qint64(1000) << qint64(31) << qint64(1) << shown << exchangeAfternoon
                                                << QStringLiteral("余额或可兑时长不足。");
        // A missing price skips the price comparison. The 10 tickets pay for exactly 5 minutes, so
        // this row also covers spending the whole balance.
        QTest::newRow("no price shown") << qint64(10) << qint64(5) << qint64(1) << std::optional<qint64>() << exchangeAfternoon
                                        << QString();
    }

    void minuteRefusals()
    {
        QFETCH(qint64, tickets);
        QFETCH(qint64, minutes);
        QFETCH(qint64, revision);
        QFETCH(std::optional<qint64>, price);
        QFETCH(Date, date);
        QFETCH(QString, refusal);
        ShopLedger ledger(tickets);
        QCOMPARE(ledger.buyMinutes(minutes, QUuid::createUuid(), 0, revision, price, date), refusal);
        // A refusal must leave only the opening award. A purchase adds exactly one event.
        QCOMPARE(ledger.events().size(), refusal.isEmpty() ? 2 : 1);
    }

    void familyChildNeedsTheFamilysRules()
    {
        // The wallet has tickets enough for both purchases, so the refusals come from its being a
        // family ledger still at generation 0.
        ShopLedger ledger(100, true, 0);
        QCOMPARE(ledger.buyMinutes(5), settingsChanged);
        QCOMPARE(ledger.order(puzzle()), settingsChanged);
        QCOMPARE(ledger.events().size(), 1);
    }

    void giftOrderTakesTicketsAndStock()
    {
        ShopLedger ledger(30);
        const QUuid id = QUuid::fromString(QStringLiteral("C3D4E5F6-0718-4293-A4B5-C6D7E8F90A1B"));
        QCOMPARE(ledger.order(puzzle(), id), QString());
        QCOMPARE(ledger.orders(), (QList<GiftOrder>{{id, puzzle(), exchangeAfternoon, GiftOrder::Status::pending, QString()}}));
        // The order's event takes the gift's full price of 30 at once, while the order is still
        // pending, and adds no seconds to the bank.
        QCOMPARE(ledger.events().constLast(),
                 (WalletEvent{"gift_order:C3D4E5F6-0718-4293-A4B5-C6D7E8F90A1B", Kind::order, exchangeAfternoon, exchangeDay, -30, 0,
                              "兑换 拼图", 0, std::nullopt}));
        QCOMPARE(ledger.balance(), 0);
        QCOMPARE(ledger.store().pendingGiftOrderIDs().size(), 1);
        // The same order again returns quietly, without the gift and balance tests.
        QCOMPARE(ledger.order(puzzle(), id), QString());
        QCOMPARE(ledger.orders().size(), 1);
    }

    void giftRefusals_data()
    {
        QTest::addColumn<qint64>("tickets");
        QTest::addColumn<GiftItem>("gift");
        QTest::addColumn<QList<GiftOrder::Status>>("earlier");
        QTest::addColumn<QString>("refusal");
        using S = GiftOrder::Status;
        // The gift sent has a stock of 6 and the rules say 2. The whole gift is compared, so a
        // difference in stock alone refuses the order.
        QTest::newRow("stock changed since the shop opened") << qint64(100) << puzzle(6) << QList<S>{}
                                                              << QStringLiteral("礼品已改价或下架，请重新选择。");
        GiftItem unknown = puzzle();
        unknown.id = QUuid::createUuid();
        QTest::newRow("removed gift") << qint64(100) << unknown << QList<S>{}
                                      << QStringLiteral("礼品已改价或下架，请重新选择。");
        // Pending and delivered orders each hold a unit, so these two use up the stock of 2.
        QTest::newRow("no stock left") << qint64(100) << puzzle() << QList<S>{S::pending, S::delivered}
                                       << QStringLiteral("这件礼品已经领完了。");
        // Only the delivered order holds a unit here, which leaves one of the two for the new
        // order.
        QTest::newRow("a returned order gives its unit back") << qint64(100) << puzzle()
                                                               << QList<S>{S::delivered, S::returned} << QString();
        QTest::newRow("one ticket short") << qint64(29) << puzzle() << QList<S>{} << QStringLiteral("心愿券还不够。");
        QTest::newRow("exactly the price") << qint64(30) << puzzle() << QList<S>{} << QString();
    }

    void giftRefusals()
    {
        QFETCH(qint64, tickets);
        QFETCH(GiftItem, gift);
        QFETCH(QList<GiftOrder::Status>, earlier);
        QFETCH(QString, refusal);
        ShopLedger ledger(tickets);
        // Earlier orders are saved directly, without going through orderGift, so they use up stock
        // but take no tickets and add no events. The event count below therefore depends on the
        // new order alone.
        ledger.write([&](Database &database) {
            for (const GiftOrder::Status status : earlier)
                WalletLedger::saveGiftOrder({QUuid::createUuid(), puzzle(), exchangeAfternoon, status, QString()}, database);
        });
        QCOMPARE(ledger.order(gift), refusal);
        QCOMPARE(ledger.orders().size(), earlier.size() + (refusal.isEmpty() ? 1 : 0));
        QCOMPARE(ledger.events().size(), refusal.isEmpty() ? 2 : 1);
    }

    void parentSettlesAtThisComputer_data()
    {
        QTest::addColumn<std::optional<QString>>("refundReason");
        QTest::addColumn<GiftOrder::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("balance");
        QTest::newRow("delivered in person") << std::optional<QString>() << GiftOrder::Status::delivered
                                             << QStringLiteral("已当面交付") << qint64(0);
        QTest::newRow("refunded") << std::optional<QString>(QStringLiteral("买错了")) << GiftOrder::Status::returned
                                  << QStringLiteral("买错了") << qint64(30);
    }

    // The order takes all 30 tickets, so the final balance tells the outcomes apart: 0 after
    // delivery, 30 after a refund.
    void parentSettlesAtThisComputer()
    {
        QFETCH(std::optional<QString>, refundReason);
        QFETCH(GiftOrder::Status, status);
        QFETCH(QString, message);
        QFETCH(qint64, balance);
        ShopLedger ledger(30);
        const QUuid id = QUuid::createUuid();
        QCOMPARE(ledger.order(puzzle(), id), QString());
        ledger.store().settleGiftOrder(id, refundReason, exchangeAfternoon);
        // A settled order is left alone.
        ledger.store().settleGiftOrder(id, QStringLiteral("再退一次"), exchangeAfternoon);
        QCOMPARE(ledger.orders().at(0).status, status);
        QCOMPARE(ledger.orders().at(0).message, message);
        QCOMPARE(ledger.balance(), balance);
        // Award, order and one settlement. Delivery is recorded as an event too, though it moves
        // no tickets, and the second settlement adds nothing.
        QCOMPARE(ledger.events().size(), 3);
        QVERIFY(ledger.events().constLast().id.startsWith(QStringLiteral("parent_cmd:")));
    }

    void refundWithoutReasonKeepsTheOrderPending()
    {
        ShopLedger ledger(30);
        const QUuid id = QUuid::createUuid();
        QCOMPARE(ledger.order(puzzle(), id), QString());
        // A reason made only of white space counts as empty. This differs from a null reason,
        // which means the gift was delivered.
        QCOMPARE(test::pairingFailureOf([&] { ledger.store().settleGiftOrder(id, QStringLiteral(" \n"), exchangeAfternoon); }),
                 QStringLiteral("请填写退回原因。"));
        // An id that matches no order is passed over without an exception, and the pending order
        // is not touched.
        ledger.store().settleGiftOrder(QUuid::createUuid(), std::nullopt, exchangeAfternoon);
        QCOMPARE(ledger.orders().at(0).status, GiftOrder::Status::pending);
        QCOMPARE(ledger.events().size(), 2);
    }
};

} // namespace

KIVORA_REGISTER_TEST(TicketExchangeTest)
#include "TicketExchangeTest.moc"
