/*
 * Checks the functions that turn gifts, orders and ledger entries into the texts, colours and
 * flags of the reward rows. The slots fill a WalletView by hand, pass it to a static
 * RewardDashboardRows function and read the returned maps by key, so no session or database is
 * opened. Helpers at the top build the gift, order and ledger entry; a slot ending in _data feeds
 * the slot of the same name one row at a time. Texts and colour names are compared literally, so
 * rewording a row means changing the expectation here too.
 */
#include "Kivora/Learning/RewardDashboardRows.h"
#include "tests/Kivora/Learning/LearningTestMetatypes.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

using LedgerKind = WalletEvent::Kind;

// The name is fixed because the rows under test differ only by price and stock. Tests that count
// orders against the stock build one gift and use it for both the order and the row.
GiftItem shelfGift(qint64 price, qint64 stock)
{
    return GiftItem::make(QStringLiteral("风筝"), price, stock);
}

// A fresh id for each call keeps several orders of one gift apart, and the outbox check below
// finds an order by that id.
GiftOrder orderOf(const GiftItem &gift, GiftOrder::Status status)
{
    return {QUuid::createUuid(), gift, Date::now(), status, QString()};
}

// The kind stays redeem whatever the amounts are, so differences between the ledger lines come
// from the signs of `stars` and `seconds` alone.
WalletEvent lineEvent(const QString &id, qint64 stars, qint64 seconds)
{
    return {id, LedgerKind::redeem, Date::now(), QString(), stars, seconds, QStringLiteral("兑换 5 分钟"), 0, std::nullopt};
}

} // namespace

class RewardDashboardRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Hours are not padded, minutes and seconds take two digits: 3725 is 1 × 3600 + 2 × 60 + 5,
    // hence 1:02:05.
    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00";
        QTest::newRow("half an hour") << qint64(1800) << "0:30:00";
        QTest::newRow("over an hour") << qint64(3725) << "1:02:05";
    }
    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(RewardDashboardRows::duration(seconds), text);
    }

    void giftRowStates_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<int>("pendingOrders");
        QTest::addColumn<QString>("remainingText");
        QTest::addColumn<QString>("shortfall");
        QTest::addColumn<QString>("exchangeText");
        QTest::addColumn<bool>("canExchange");
        // The shortfall is price less balance, 50 - 30 = 20. Two pieces are left, so the balance
        // alone refuses the exchange.
        QTest::newRow("short of tickets") << qint64(30) << qint64(50) << qint64(2) << 0 << "剩余 2 件"
                                          << "还差 20 张心愿券" << "兑换" << false;
        // A balance equal to the price is enough; the limit itself must not be refused.
        QTest::newRow("exactly enough") << qint64(50) << qint64(50) << qint64(2) << 0 << "剩余 2 件" << "" << "兑换"
                                        << true;
        // A pending order already holds its piece: stock 1 less 1 order leaves 0. The balance is
        // 40 short as well, but being sold out decides the label.
        QTest::newRow("sold out by a pending order") << qint64(10) << qint64(50) << qint64(1) << 1 << "剩余 0 件" << ""
                                                     << "已兑完" << false;
    }
    void giftRowStates()
    {
        QFETCH(qint64, balance);
        QFETCH(qint64, price);
        QFETCH(qint64, stock);
        QFETCH(int, pendingOrders);
        QFETCH(QString, remainingText);
        QFETCH(QString, shortfall);
        QFETCH(QString, exchangeText);
        QFETCH(bool, canExchange);
        const GiftItem gift = shelfGift(price, stock);
        WalletView report;
        // The orders carry the same gift the row is built from, so they count against its stock.
        for (int order = 0; order < pendingOrders; ++order)
            report.orders.append(orderOf(gift, GiftOrder::Status::pending));
        const QVariantMap row = RewardDashboardRows::giftRow(gift, report, balance);
        QCOMPARE(row.value("remainingText").toString(), remainingText);
        QCOMPARE(row.value("shortfallText").toString(), shortfall);
        QCOMPARE(row.value("exchangeText").toString(), exchangeText);
        QCOMPARE(row.value("canExchange").toBool(), canExchange);
    }

    // A balance of 100 and a stock of 3 would easily allow a price of 5, so the refusal comes from
    // the missing report alone. The wish card is empty for the same reason.
    void withoutAReportEveryGiftIsSoldOut()
    {
        const QVariantMap row = RewardDashboardRows::giftRow(shelfGift(5, 3), std::nullopt, 100);
        QCOMPARE(row.value("remainingText").toString(), QStringLiteral("剩余 0 件"));
        QVERIFY(!row.value("canExchange").toBool());
        QVERIFY(!row.value("isWish").toBool());
        QVERIFY(RewardDashboardRows::wishCard({shelfGift(5, 3)}, std::nullopt, 100).isEmpty());
    }

    // With a stock of 1, an order that still counted would leave 0. A returned one is not
    // subtracted, so 1 remains.
    void returnedOrderGivesTheStockBack()
    {
        const GiftItem gift = shelfGift(5, 1);
        WalletView report;
        report.orders.append(orderOf(gift, GiftOrder::Status::returned));
        QCOMPARE(RewardDashboardRows::giftRow(gift, report, 10).value("remainingText").toString(),
                 QStringLiteral("剩余 1 件"));
    }

    // The sync mark needs two things at once: a generation above 0 and the order's key in the
    // outbox. The last row has the key but generation 0, and stays unmarked.
    void ordersNewestFirstMarkedUntilSynced_data()
    {
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<bool>("inOutbox");
        QTest::addColumn<QString>("status");
        QTest::newRow("family, still in the outbox") << qint64(1) << true << "已兑换 · 待交付 · 待同步";
        QTest::newRow("family, sent") << qint64(1) << false << "已兑换 · 待交付";
        QTest::newRow("no family") << qint64(0) << true << "已兑换 · 待交付";
    }
    void ordersNewestFirstMarkedUntilSynced()
    {
        QFETCH(qint64, generation);
        QFETCH(bool, inOutbox);
        QFETCH(QString, status);
        WalletView report;
        report.generation = generation;
        const GiftOrder delivered = orderOf(shelfGift(5, 3), GiftOrder::Status::delivered);
        const GiftOrder pending = orderOf(shelfGift(5, 3), GiftOrder::Status::pending);
        // The pending order is appended last and expected first, so the cards run against the
        // order of this list.
        report.orders = {delivered, pending};
        QSet<QString> outbox;
        // The key must match the form orderCards looks up: the prefix, then the id without braces
        // in capitals. Any other spelling would leave the card unmarked.
        if (inOutbox)
            outbox.insert(QStringLiteral("gift_order:") + pending.id.toString(QUuid::WithoutBraces).toUpper());
        const QVariantList cards = RewardDashboardRows::orderCards(report, outbox);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0).toMap().value("statusText").toString(), status);
        QCOMPARE(cards.at(0).toMap().value("color").toString(), QStringLiteral("brandGold"));
        // The delivered order's key is never put in the outbox, so its text has no sync mark in
        // any of the rows.
        QCOMPARE(cards.at(1).toMap().value("statusText").toString(), QStringLiteral("已交付"));
        QCOMPARE(cards.at(1).toMap().value("color").toString(), QStringLiteral("brandMint"));
    }

    // Ids run from 0 to 119 in the order appended. The newest fifty, read backwards, start at 119
    // and end at 119 - 49 = 70; the older seventy are dropped.
    void ledgerShowsTheFiftyNewestFirst()
    {
        WalletView report;
        for (int event = 0; event < 120; ++event)
            report.latestEntries.append(lineEvent(QString::number(event), 1, 0));
        const QVariantList lines = RewardDashboardRows::ledgerLines(report);
        QCOMPARE(lines.size(), 50);
        QCOMPARE(lines.first().toMap().value("id").toString(), QStringLiteral("119"));
        QCOMPARE(lines.last().toMap().value("id").toString(), QStringLiteral("70"));
    }

    void ledgerLineSigns_data()
    {
        QTest::addColumn<qint64>("stars");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("secondsText");
        QTest::addColumn<QString>("secondsColor");
        QTest::addColumn<QString>("starsText");
        // The tickets decide the line's colour: 10 spent gives coral although 300 seconds were
        // gained. The seconds have a colour of their own, gold when positive, and no plus sign,
        // unlike the tickets.
        QTest::newRow("minutes bought") << qint64(-10) << qint64(300) << "brandCoral" << "300 秒" << "brandGold"
                                        << "-10 张";
        // With no tickets moved, the negative seconds turn the line coral.
        QTest::newRow("watched") << qint64(0) << qint64(-300) << "brandCoral" << "-300 秒" << "brandCoral" << "";
        QTest::newRow("award") << qint64(5) << qint64(0) << "brandMint" << "" << "brandCoral" << "+5 张";
    }
    void ledgerLineSigns()
    {
        QFETCH(qint64, stars);
        QFETCH(qint64, seconds);
        QFETCH(QString, color);
        QFETCH(QString, secondsText);
        QFETCH(QString, secondsColor);
        QFETCH(QString, starsText);
        WalletView report;
        report.latestEntries.append(lineEvent("a", stars, seconds));
        // One entry was appended, so one line must come back; constFirst needs a list that is not
        // empty.
        const QVariantMap line = RewardDashboardRows::ledgerLines(report).constFirst().toMap();
        QCOMPARE(line.value("color").toString(), color);
        QCOMPARE(line.value("secondsText").toString(), secondsText);
        // A colour matters only where there is text to paint, so rows expecting no seconds text
        // skip this comparison.
        if (!secondsText.isEmpty())
            QCOMPARE(line.value("secondsColor").toString(), secondsColor);
        QCOMPARE(line.value("starsText").toString(), starsText);
    }

    // Bytes that are not an image and an absent picture both give an empty source instead of a
    // broken one. A real PNG becomes a data URL, of which only the type prefix is compared.
    void picturesThatDoNotDecodeShowNone()
    {
        QCOMPARE(RewardDashboardRows::pictureSource(QByteArray("not a picture")), QString());
        QCOMPARE(RewardDashboardRows::pictureSource(std::nullopt), QString());
        QVERIFY(RewardDashboardRows::pictureSource(test::encodedPicture("PNG")).startsWith("data:image/png;base64,"));
    }
};

KIVORA_REGISTER_TEST(RewardDashboardRowsTest)

#include "RewardDashboardRowsTest.moc"
